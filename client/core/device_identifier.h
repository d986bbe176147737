// This device's identifier: a random id made on the first start and kept.
//
// The backend links an account to the device it registered from ("device_token").
// The id says nothing about the machine: 16 bytes from the OS's random source,
// as 32 lowercase hex characters, stored in the preference store on first use.
#pragma once

#include <string>

namespace platform {
class PreferenceStore;
}  // namespace platform

namespace core {

// The stored identifier; makes and stores one when there is none (or the stored
// one is not 32 hex characters).
std::string DeviceIdentifier(platform::PreferenceStore& prefs);

}  // namespace core
