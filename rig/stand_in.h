// Stand-in processes for the restart tests and the restart demo: copies of
// the waiting helper under the program file names they need (the shell, a
// mutex holder).
#pragma once

#include <string>

#include "rig.h"

namespace rig {

// Starts a copy of the waiting helper as fileName, in a fresh folder of its
// own named by folderTag.
inline bool StartAs(Child& child, const std::string& folderTag, const std::string& fileName,
                    const std::string& arguments = "--life 60000") {
  const std::string path = ScratchFolder(folderTag) + "\\" + fileName;
  return CopyFileTo(HelperProgram("fakeproc.exe"), path) && child.Start(path, arguments);
}

}  // namespace rig
