// The engine's asset image container ("VTEX", a possibly scrambled PNG) and its key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "images/Bitmap.h"
#include "support/Options.h"  // kDefaultAssetKeyPhrase

constexpr int kAssetKeySize = 16;

// key = the phrase repeated into 16 bytes (an empty phrase falls back to the built-in one).
void RepeatPhraseIntoKey(const std::string& phrase, uint8_t* key);
void MakeAssetKey(const std::string& phrase, uint8_t* key);
void DescrambleAssetData(const uint8_t* key, uint8_t* bytes, uint32_t count);
// Strips the container header in place and descrambles when flagged; data without the magic
// is left as it is. Returns false (data unspecified) when the header is cut short.
bool UnwrapAssetImage(std::vector<uint8_t>& bytes, const uint8_t* key);
