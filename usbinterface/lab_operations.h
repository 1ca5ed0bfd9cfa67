// The behaviour of the simulated devices, as pure functions over a lab and its
// state. Each mirrors one library export; the exports add only locking and
// persistence. A "present" device is plugged and not in its boot loader.
#pragma once

#include "lab_model.h"
#include "lab_state.h"

#include <cstdint>

namespace labops {

const LabDevice* presentDevice(const Lab& lab, const LabState& state, const QString& path);
const LabDevice* bootLoaderDevice(const Lab& lab, const LabState& state, const QString& bootPath);

// Fills the 42102-byte table with the present devices whose (usage, usage page)
// is in the filter (every present device when filter is null); returns the count.
int fillDeviceTable(const Lab& lab, const LabState& state, std::uint8_t* table, const std::uint16_t* filter);
// Writes the first boot loader's path (UTF-16, NUL-terminated) into out500.
bool findBootLoader(const Lab& lab, const LabState& state, std::uint8_t* out500);

bool readAddress(const DeviceState& s, std::uint8_t* buf256, std::uint32_t address, std::uint32_t size);
bool writeAddress(DeviceState& s, const std::uint8_t* buf, std::uint32_t address, std::uint32_t size);
bool reset(const LabDevice& d, DeviceState& s, int mode);
// Counts one landed write of count bytes at data and, when the device was told to, flips one of its bytes.
void landWrite(DeviceState& s, std::uint8_t* data, int count);
// The device as a replug after a factory reset shows it: the lab's initial memory, properties, serial and
// version, no lighting frame; the counters and the firmware it runs stay.
void wipe(const LabDevice& d, DeviceState& s);
void updateVersion(DeviceState& s, int a, int b);

void eraseRom(DeviceState& s);
void writeRom(DeviceState& s, const std::uint8_t* block, int count, std::uint32_t offset);
void checkRom(DeviceState& s, std::uint32_t length, std::uint32_t check);
void finishUpdateRom(DeviceState& s);

} // namespace labops
