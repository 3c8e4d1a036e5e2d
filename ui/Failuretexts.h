// The core's failures in the window's language: each code worded through tr() (context
// "CoreText"), names and paths in them escaped (DisplayText), the system's reason and the cause
// after the failure they explain.
#pragma once

#include <QString>

#include "support/Failure.h"
#include "support/Pictureinfo.h"

// The failure with its cause, e.g. "Unable to create /out/a.txt (Permission denied)".
QString TranslatedFailure(const twFailures::Failure& failure);
// The system's reason for an error number (errno), e.g. "Permission denied".
QString TranslatedSystemError(int number);

// A picture's format and what is told of it, e.g. "2048 x 2048, DXT5, 12 mips, cube map".
QString TranslatedPictureFormat(const twPictures::PictureFormat& format);
QString TranslatedPictureInfo(const twPictures::PictureInfo& info);
