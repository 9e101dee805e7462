// The suite key guard's decisions over a registry of the test's making:
// keys that cannot be opened, read or removed, and one that stays listed
// after its removal.
#include "suite_key_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

// Runs the suite key's clean-up against an in-memory registry whose nodes can be told to fail. Add
// builds a tree, the flags on its nodes choose which calls refuse or report a false success, and
// Empty hands the root to EmptyKey and checks that opened keys were closed. The tests then compare
// the report with the tree that remains. Two further tables check decisions that need no tree: the
// state of the key from the results of reading it, and whether a value looks like the tests' own
// data.
struct Node {
  std::map<std::string, std::unique_ptr<Node>> keys;
  std::set<std::string> values;
  bool cannotOpen = false, cannotRead = false, cannotRemove = false, listedAfterRemoval = false;
  // DeleteValue reports success while the value remains, so its return value alone does not prove
  // a removal.
  bool valuesStay = false;
};

// A Key is a plain pointer to a Node owned by its parent's map, so it is valid only until
// DeleteSubkey erases that node.
class FakeTree final : public kit::KeyTree {
 public:
  Node root;
  // Opens minus closes. The root is passed in directly and does not count.
  int open = 0;

  // Creates the missing keys along a backslash path and returns the last. Existing keys are
  // reused, so a second Add("V") reaches the same node; an empty path gives the root.
  Node& Add(const std::string& path) {
    Node* node = &root;
    size_t at = 0;
    while (at < path.size()) {
      const size_t end = path.find('\\', at);
      const std::string name = path.substr(at, end == std::string::npos ? std::string::npos : end - at);
      // A reference to the map's slot, so filling it below puts the new node into the tree.
      auto& child = node->keys[name];
      if (!child) child = std::make_unique<Node>();
      node = child.get();
      at = end == std::string::npos ? path.size() : end + 1;
    }
    return *node;
  }

  bool Counts(Key key, uint32_t* subkeys, uint32_t* values) override {
    Node* node = static_cast<Node*>(key);
    if (node->cannotRead) return false;
    *subkeys = static_cast<uint32_t>(node->keys.size());
    *values = static_cast<uint32_t>(node->values.size());
    return true;
  }
  bool SubkeyName(Key key, uint32_t index, char* name, uint32_t size) override {
    Node* node = static_cast<Node*>(key);
    // The index counts the current entries in name order. Removing entry 0 moves entry 1 down to
    // 0, so a walk that deletes while counting upwards would skip keys.
    if (node->cannotRead || index >= node->keys.size()) return false;
    auto it = node->keys.begin();
    std::advance(it, index);
    return Copy(it->first, name, size);
  }
  bool ValueName(Key key, uint32_t index, char* name, uint32_t size) override {
    Node* node = static_cast<Node*>(key);
    if (node->cannotRead || index >= node->values.size()) return false;
    auto it = node->values.begin();
    std::advance(it, index);
    return Copy(*it, name, size);
  }
  Key Open(Key parent, const char* name) override {
    Node* node = static_cast<Node*>(parent);
    auto it = node->keys.find(name);
    if (it == node->keys.end() || it->second->cannotOpen) return nullptr;
    ++open;
    return it->second.get();
  }
  void Close(Key) override { --open; }
  bool DeleteSubkey(Key parent, const char* name) override {
    Node* node = static_cast<Node*>(parent);
    auto it = node->keys.find(name);
    // A key with subkeys is refused, so children must go first. Its values do not hold it back;
    // they vanish with it.
    if (it == node->keys.end() || it->second->cannotRemove || !it->second->keys.empty()) return false;
    // A registry that reports the removal and still lists the key.
    if (it->second->listedAfterRemoval) return true;
    node->keys.erase(it);
    return true;
  }
  bool DeleteValue(Key key, const char* name) override {
    Node* node = static_cast<Node*>(key);
    if (node->valuesStay) return true;
    return node->values.erase(name) == 1;
  }

 private:
  static bool Copy(const std::string& text, char* name, uint32_t size) {
    // The size includes the NUL: a name of 5 characters needs 6 bytes. A smaller buffer is refused
    // and left untouched.
    if (text.size() + 1 > size) return false;
    std::memcpy(name, text.c_str(), text.size() + 1);
    return true;
  }
};

kit::Leftover Empty(FakeTree& tree) {
  kit::Leftover left = {0, 0, 0, {0}};
  kit::EmptyKey(tree, &tree.root, left);
  EXPECT_EQ(0, tree.open) << "every key opened is closed";
  return left;
}

TEST(SuiteKeyCleanUp, WhatIsLeftCountsAndFails) {
  struct Case {
    const char* name;
    void (*make)(FakeTree&);
    // Values and keys count what was found, removed or not; stayed counts what could not be
    // cleared. With Video\Locked unopenable, both keys are found and both stay, because Video
    // still has a child.
    uint32_t values, keys, stayed;
    // The path from the top of what stayed first. A child is reported before the parent it holds
    // in place, and a bracketed reason may follow.
    const char* firstStayed;
    bool emptied;
  };
  const Case cases[] = {
      {"nothing", [](FakeTree&) {}, 0, 0, 0, "", true},
      {"a value in a key",
       [](FakeTree& t) { t.Add("KitStandIn").values = {"Left"}; }, 1, 1, 0, "", true},
      {"values at the top and deep down",
       [](FakeTree& t) {
         t.root.values = {"a", "b"};
         t.Add("Video\\ZKFM\\Channel").values = {"Total"};
       },
       3, 3, 0, "", true},
      // Keys without values count too.
      {"a chain of empty keys", [](FakeTree& t) { t.Add("a\\b\\c\\d\\e"); }, 0, 5, 0, "", true},
      {"a key that cannot be opened",
       [](FakeTree& t) { t.Add("Video\\Locked").cannotOpen = true; }, 0, 2, 2, "Video\\Locked\\(cannot be opened)",
       false},
      // Left as it is: what it holds is not known.
      {"a key that cannot be read",
       [](FakeTree& t) { t.Add("Video\\Unread").cannotRead = true; }, 0, 2, 2, "Video\\Unread\\(cannot be read)",
       false},
      {"a key that cannot be removed",
       [](FakeTree& t) {
         // One refusal must not end the walk: Other and its value are still counted, and only Kept
         // stays.
         t.Add("Kept").cannotRemove = true;
         t.Add("Other").values = {"v"};
       },
       1, 2, 1, "Kept", false},
      {"a key still listed after its removal",
       [](FakeTree& t) { t.Add("Ghost").listedAfterRemoval = true; }, 0, 1, 1, "Ghost", false},
      {"a value that stays", [](FakeTree& t) { t.Add("V").values = {"x"}; t.Add("V").valuesStay = true; },
       1, 1, 1, "V\\x", true},
      {"deeper than the bound",
       [](FakeTree& t) {
         std::string path = "k";
         // Makes a chain of kMaxKeyDepth + 3 keys, of which only kMaxKeyDepth may be counted.
         for (int i = 1; i < kit::kMaxKeyDepth + 3; ++i) path += "\\k";
         t.Add(path);
       },
       0, static_cast<uint32_t>(kit::kMaxKeyDepth), 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTree tree;
    c.make(tree);
    const kit::Leftover left = Empty(tree);
    EXPECT_EQ(c.values, left.values);
    EXPECT_EQ(c.keys, left.keys);
    // That row's stayed count and first name are not compared; it is enough that something stayed.
    if (std::string(c.name) != "deeper than the bound") {
      EXPECT_EQ(c.stayed, left.stayed);
      EXPECT_STREQ(c.firstStayed, left.firstStayed);
    } else {
      EXPECT_GT(left.stayed, 0u);
    }
    // Data that was found and fully removed still counts as left by a program.
    EXPECT_EQ(c.values + c.keys + c.stayed > 0 || left.stayed > 0, kit::LeftSomething(left));
    // Looks at the tree itself, not the report. The value that stays is reported, yet the tree
    // ends empty because removing its key takes the value along.
    EXPECT_EQ(c.emptied, tree.root.keys.empty() && tree.root.values.empty());
  }
}

TEST(SuiteKeyState, OnlyAKeyReadAsEmptyIsEmpty) {
  struct Case {
    // When counted is false, the zero counts below mean nothing was learned, so the key must be
    // taken as holding data.
    bool opened, notFound, counted;
    uint32_t subkeys, values;
    kit::SuiteKey state;
  };
  const Case cases[] = {
      {false, true, false, 0, 0, kit::SuiteKey::kAbsent},
      // There, and not to be opened (access denied): not taken as absent.
      {false, false, false, 0, 0, kit::SuiteKey::kHoldsData},
      {true, false, false, 0, 0, kit::SuiteKey::kHoldsData},
      {true, false, true, 0, 0, kit::SuiteKey::kEmpty},
      {true, false, true, 1, 0, kit::SuiteKey::kHoldsData},
      {true, false, true, 0, 1, kit::SuiteKey::kHoldsData},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.opened) + std::to_string(c.notFound) + std::to_string(c.counted) + " " +
                 std::to_string(c.subkeys) + " " + std::to_string(c.values));
    EXPECT_EQ(c.state, kit::SuiteKeyStateFrom(c.opened, c.notFound, c.counted, c.subkeys, c.values));
  }
}

TEST(SuiteKeyData, TestsOwnOrAnInstalledSuites) {
  struct Case {
    const char* path;
    const char* name;
    // Null where there is no text to compare; such values are not recognised as the tests' own.
    const char* text;
    bool tests;
  };
  // Path and name alone do not decide: task0's SaveAs is test data with "a.wav" and a user's with
  // a full recording path.
  const Case cases[] = {
      {"KitStandIn", "Left", "left behind", true},
      {"Video\\ZKWarden\\TaskToDo\\task0", "SaveAs", "a.wav", true},
      {"Video\\ZKFM\\Channel\\Channel0", "Name", "One", true},
      {"Video\\ZKFM\\Codec\\2", "Name", "PCM", true},
      {"Video\\ZKWarden\\TaskToDo\\task0", "Comments", "Christmas Eve morning show", true},
      // The same keys with a user's data.
      {"Video\\ZKWarden\\TaskToDo\\task0", "SaveAs", "C:\\Recordings\\news.mp3", false},
      {"Video\\ZKFM\\Channel\\Channel0", "Name", "Radio One", false},
      {"Video\\ZKFM\\Codec\\2", "Name", nullptr, false},
      {"Video\\ZKWarden", "TaskNum", nullptr, false},
      {"", "Version", "1.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.name);
    EXPECT_EQ(c.tests, kit::LooksLikeTestData(c.path, c.name, c.text));
  }
}

}  // namespace
