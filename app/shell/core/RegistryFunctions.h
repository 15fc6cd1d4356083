#pragma once

// The registry functions of the GUI, which live with the registry stand-in so that the satellites
// use the same ones (platform/registry/RegistryFunctions.h).
#include "platform/registry/RegistryFunctions.h"

namespace Zelk::App {

using RegistryRoot = Platform::RegistryRoot;
using Platform::HKEY_CLASSES_ROOT;
using Platform::HKEY_CURRENT_USER;
using Platform::HKEY_LOCAL_MACHINE;

using Platform::DeleteRegistryKey;
using Platform::kRegistryTextCharacters;
using Platform::ReadRegistryBinary;
using Platform::ReadRegistryData;
using Platform::ReadRegistryDword;
using Platform::ReadRegistryString;
using Platform::ReadRegistryText;
using Platform::RegistryText;
using Platform::WriteRegistryBinary;
using Platform::WriteRegistryDword;
using Platform::WriteRegistryString;

} // namespace Zelk::App
