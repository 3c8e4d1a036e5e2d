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
// Finds the picture inside the container held in data and descrambles it in place when
// flagged: it is data[*start, size) afterwards (the whole of data when it has no magic).
// Returns false (data unspecified) when the header is cut short.
bool UnwrapAssetImage(uint8_t* data, size_t size, const uint8_t* key, size_t* start);
