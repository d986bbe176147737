// The room service's frames and their codec: the one definition the client shares
// (client/match/wire). PROTOCOL.md is the contract around them.
#pragma once

#include "match/wire/room_codec.h"
#include "match/wire/room_frames.h"
