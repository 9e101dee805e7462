// The recording-task migration: each old task subkey that opens and holds
// ChNum, Mode and Daily becomes one TaskRecord, numbered without gaps in
// the order visited; a record whose write is refused is left out, and
// "NumOfTask" says how many were written.
#include <string.h>

#include "registry_key.h"
#include "registry_paths.h"
#include "subkey_visit.h"
#include "task_record.h"
#include "translator_app.h"

using translator::ReadNumber;
using translator::RunDate;
using translator::TaskRecord;
using translator::TaskValues;

namespace {

// The date and time values of a task, in the order of its record's fields.
constexpr const char* kDateValues[6] = {"Year", "Month", "Day", "_Year", "_Month", "_Day"};
constexpr const char* kTimeValues[6] = {"Hour", "Minute", "Second", "_Hour", "_Minute", "_Second"};

// A number the task cannot do without; false when it is missing.
bool ReadRequired(CRegistryKey* key, const char* name, uint32_t* value) {
  const ReadNumber number = ReadNumberValue(key, name);
  *value = number.value;
  return number.present;
}

// Reads the open task key into values and the three texts (a text that
// cannot be read stays empty). False when a required value is missing: the
// task is left out. The codec or profile name is looked up with the output
// handle.
bool ReadTask(CRegistryKey* task, CRegistryKey* output, TaskValues* values, CString* compressionName,
              CString* comments, CString* saveAs) {
  if (!ReadRequired(task, "ChNum", &values->channel)) return false;
  values->lapse = ReadNumberValue(task, "Lapse");
  if (!ReadRequired(task, "Mode", &values->mode)) return false;

  CString path;
  if (translator::IsFmTask(values->mode)) {
    values->compress = ReadNumberValue(task, "Compress").value;
    if (path.Format("%s\\%d", kCodecKey, static_cast<int>(translator::FmCodecNumber(values->compress))) &&
        output->Open(path)) {
      output->QueryString("Name", compressionName);
      output->Close();
    }
  } else {
    values->mtsMode = ReadNumberValue(task, "MTS_mode").value;
    values->compress = ReadNumberValue(task, "Compress").value;
    if (output->Open(kProfileKey)) {
      if (path.Format("%d", static_cast<int>(values->compress))) output->QueryString(path, compressionName);
      output->Close();
    }
  }

  if (!ReadRequired(task, "Daily", &values->daily)) return false;
  if (values->daily == 0) {
    for (int i = 0; i < 6; ++i) values->date[i] = ReadNumberValue(task, kDateValues[i]).value;
  }
  for (int i = 0; i < 6; ++i) values->time[i] = ReadNumberValue(task, kTimeValues[i]).value;

  task->QueryString("Comments", comments);
  task->QueryString("SaveAs", saveAs);
  return true;
}

}  // namespace

void CTranslatorApp::MigrateRecordingTasks() {
  // Daily tasks all get the date this run started, in UTC.
  SYSTEMTIME now;
  GetSystemTime(&now);
  const RunDate runDate = {now.wYear, now.wMonth, now.wDay};

  CRegistryKey task;
  CRegistryKey output;
  if (!task.Open(kWardenKey)) return;
  DWORD taskNum = 0;
  task.QueryDword("TaskNum", &taskNum);
  task.Close();

  // The list stays open for the whole visit, which lists it again for each
  // further window of subkeys.
  CRegistryKey list;
  CSubkeyVisit visit;
  if (list.Open(kTasksKey)) visit.Collect(&list, "task", taskNum);

  DWORD written = 0;
  TaskRecord record;
  CString path;
  CString valueName;
  DWORD i = 0;
  while (visit.Next(&i)) {
    memset(&record, 0, sizeof record);
    // A path or name that cannot be formatted leaves the task out.
    if (!path.Format("%s\\task%d", kTasksKey, static_cast<int>(i)) || !task.Open(path)) continue;
    TaskValues values;
    memset(&values, 0, sizeof values);
    CString compressionName, comments, saveAs;
    const bool complete = ReadTask(&task, &output, &values, &compressionName, &comments, &saveAs);
    task.Close();
    if (!complete) continue;
    const translator::TaskTexts texts = {compressionName, comments, saveAs};
    // Record texts are cut by character of the ANSI code page.
    translator::BuildTaskRecord(values, texts, runDate, &record, AnsiLeadByte);

    // The count only ever names records that were written.
    int stored = 0;
    if (valueName.Format("%d", static_cast<int>(written)) && output.Open(kTasksKey)) {
      stored = output.SetValue(valueName, REG_BINARY, &record, sizeof record);
      output.Close();
    }
    if (stored) ++written;
  }
  list.Close();

  if (output.Open(kWardenKey)) {
    output.SetValue("NumOfTask", REG_DWORD, &written, sizeof written);
    output.Close();
  }
}
