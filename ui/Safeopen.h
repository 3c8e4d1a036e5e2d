// Whether an extracted file may be handed to the desktop to open: the core judges it
// (twJobs::JudgeRunnableFile), this words the verdict for the window.
#pragma once

#include <string>

// "" when the file at path (called name in the archive) may be opened by the desktop; else why
// not, as a phrase such as "files of type .py run or install code when opened".
std::string ReasonNotToOpen(const std::string& name, const std::string& path);
