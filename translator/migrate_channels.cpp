// The FM channel-list migration: one ChannelRecord per distinct frequency
// under "Data", the preset and channel tables, and the new channel count.
// The "Data" key marks the list as converted; later runs leave it alone.
// The whole old list is read and every record decided before "Data" is
// created, so a run that ends early leaves a list marked but incomplete only
// while the new layout is being written.
#include <string.h>

#include "channel_plan.h"
#include "registry_key.h"
#include "registry_paths.h"
#include "subkey_visit.h"
#include "translator_app.h"

using translator::ChannelPlan;
using translator::ChannelTables;
using translator::PlannedChannel;
using translator::ReadNumber;

namespace {

// Reads every channel of the old list that the count loop would open into
// the plan. The list handle is open on the "Channel" key.
void ReadChannelList(CRegistryKey* list, DWORD total, ChannelPlan* plan) {
  CSubkeyVisit visit;
  visit.Collect(list, "Channel", total);

  CString path;
  DWORD i = 0;
  while (visit.Next(&i)) {
    // Each channel's key is flushed and closed when its turn ends.
    CRegistryKey channel;
    if (!path.Format("%s\\Channel%d", kChannelKey, static_cast<int>(i)) || !channel.Open(path)) continue;
    DWORD frequency = 0;
    if (!channel.QueryDword("Frequence", &frequency)) continue;
    // The visit goes in the loop's order, so i orders the preset claims.
    PlannedChannel* planned = translator::FindPlannedChannel(plan, frequency);
    if (planned != nullptr) {
      // An earlier channel had the same frequency: read only what it lacks.
      ReadNumber favor = {false, 0};
      ReadNumber preset = {false, 0};
      if (planned->record.nFavorite == 0) favor = ReadNumberValue(&channel, "Favor");
      if (!translator::IsPresetNumber(planned->record.nPreset)) preset = ReadNumberValue(&channel, "Preset");
      translator::PlanMergedChannel(preset, favor, i, planned);
    } else if (translator::ChannelPlanHasRoom(*plan)) {
      // Beyond the table's 1024 frequencies a further one gets no record.
      char name[translator::kChannelNameBytes];
      DWORD nameSize = sizeof name;
      if (!channel.QueryValue("Name", name, &nameSize)) nameSize = 0;
      const ReadNumber preset = ReadNumberValue(&channel, "Preset");
      const ReadNumber favor = ReadNumberValue(&channel, "Favor");
      translator::PlanNewChannel(frequency, name, nameSize, preset, favor, i, plan);
    }
  }
}

}  // namespace

void CTranslatorApp::MigrateFmChannels() {
  // The plan holds up to 1024 records (about 540 KB) and the tables are over
  // a page: far too much for the stack, and as locals they would make the
  // compiler probe it page by page. The migration runs once per process, so
  // one static copy of each, cleared on entry, serves.
  static ChannelPlan plan;
  static ChannelTables tables;
  memset(&plan, 0, sizeof plan);
  memset(&tables, 0, sizeof tables);

  // On every return the keys' destructors flush and close what is open,
  // "Data" before the list.
  CRegistryKey list;
  CRegistryKey data;
  if (!list.Open(kChannelKey)) return;
  DWORD total = 0;
  if (!list.QueryDword("Total Channel", &total) || total == 0) return;
  // "Data" exists: the list was converted before.
  if (data.Open(kDataKey)) return;
  ReadChannelList(&list, total, &plan);

  // From here on only the new layout is written. "Data" is made below the
  // list's own handle: a list that another program removed meanwhile stays
  // removed, and then nothing at all is written.
  if (!data.CreateSubkey(list, kDataName)) return;
  CString frequencyName;
  for (uint32_t r = 0; r < plan.count; ++r) {
    PlannedChannel* planned = &plan.channels[r];
    // A record's index is its place among the records written; the tables
    // change only once the record is stored.
    translator::PrepareChannelWrite(tables, planned);
    // A record whose value name cannot be formatted is not written.
    if (!frequencyName.Format("%d", static_cast<int>(planned->record.nFrequency))) continue;
    if (data.SetValue(frequencyName, REG_BINARY, &planned->record, sizeof planned->record))
      translator::CommitChannelWrite(planned, &tables);
  }
  data.Close();
  translator::CommitPresetClaims(plan, &tables);

  list.SetValue("Preset", REG_BINARY, tables.preset, sizeof tables.preset);
  list.SetValue("Channel", REG_BINARY, tables.channel, sizeof tables.channel);
  list.SetValue("Total Channel", REG_DWORD, &tables.count, sizeof tables.count);
}
