#pragma once

#include "platform/audio_decoder.h"

// The tags TagLib finds in the file at path (absent ones left out); empty when it reads none.
TrackTags readTaglibTags(const QString& path);
