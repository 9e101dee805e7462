// The FM channel-list migration: one ChannelRecord per distinct frequency
// under "Data", the preset and channel tables, and the new channel count.
// The "Data" key marks the list as converted; later runs leave it alone.
#include <string.h>

#include "records.h"
#include "registry_key.h"
#include "registry_paths.h"
#include "subkey_visit.h"
#include "translator_app.h"

using translator::ChannelRecord;
using translator::ChannelTables;
using translator::ReadNumber;

void CTranslatorApp::MigrateFmChannels() {
  // The tables are over a page (4136 bytes): as a local they would make the
  // compiler probe the stack page by page. The migration runs once per
  // process, so one static copy, cleared on entry, serves.
  static ChannelTables tables;
  memset(&tables, 0, sizeof tables);

  CRegistryKey list;
  CRegistryKey data;
  CRegistryKey channel;
  if (!list.Open(REGMIGRATE_CHANNEL_KEY)) return;
  DWORD total = 0;
  if (!list.QueryDword("Total Channel", &total) || total == 0) {
    list.Close();
    return;
  }
  if (data.Open(REGMIGRATE_DATA_KEY)) {
    data.Close();
    list.Close();
    return;
  }
  if (!data.Create(REGMIGRATE_DATA_KEY)) {
    list.Close();
    return;
  }

  CSubkeyVisit visit;
  visit.Collect(&list, "Channel", total);

  ChannelRecord image;
  CString path;
  CString frequencyName;
  DWORD i = 0;
  while (visit.Next(&i)) {
    if (!path.Format("%s\\Channel%d", REGMIGRATE_CHANNEL_KEY, static_cast<int>(i)) || !channel.Open(path)) continue;
    DWORD frequency = 0;
    if (!channel.QueryDword("Frequence", &frequency)) {
      channel.Close();
      continue;
    }
    // A frequency whose value name cannot be formatted is left out.
    if (!frequencyName.Format("%d", static_cast<int>(frequency))) {
      channel.Close();
      continue;
    }

    // A failed read leaves the image as it is: cleared for a new frequency.
    memset(&image, 0, sizeof image);
    DWORD size = sizeof image;
    const bool isNew = !data.QueryValue(frequencyName, &image, &size);
    bool claimsPreset = false;
    if (!isNew) {
      // An earlier channel of this run had the same frequency.
      ReadNumber favor = {false, 0};
      ReadNumber preset = {false, 0};
      if (image.nFavorite == 0) favor = ReadNumberValue(&channel, "Favor");
      if (!translator::IsPresetNumber(image.nPreset)) preset = ReadNumberValue(&channel, "Preset");
      claimsPreset = translator::MergeChannelRecord(preset, favor, &image);
    } else {
      if (!translator::ChannelTableHasRoom(tables)) {
        // The table is full: a further frequency gets no record.
        channel.Close();
        continue;
      }
      char name[translator::kChannelNameBytes];
      DWORD nameSize = sizeof name;
      if (!channel.QueryValue("Name", name, &nameSize)) nameSize = 0;
      const ReadNumber preset = ReadNumberValue(&channel, "Preset");
      const ReadNumber favor = ReadNumberValue(&channel, "Favor");
      translator::BuildChannelRecord(tables, frequency, name, nameSize, preset, favor, &image);
    }
    // The tables change only once the record is stored.
    if (data.SetValue(frequencyName, REG_BINARY, &image, sizeof image)) {
      if (isNew) translator::CommitNewChannelRecord(image, &tables);
      // A new record claims the preset it has; a merged one only the preset
      // it took from this channel.
      if (isNew || claimsPreset) translator::CommitPresetClaim(image, &tables);
    }
    channel.Close();
  }
  data.Close();

  list.SetValue("Preset", REG_BINARY, tables.preset, sizeof tables.preset);
  list.SetValue("Channel", REG_BINARY, tables.channel, sizeof tables.channel);
  list.SetValue("Total Channel", REG_DWORD, &tables.count, sizeof tables.count);
  list.Close();
}
