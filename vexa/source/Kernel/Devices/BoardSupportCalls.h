// The controller's board-support routines that the smart-camera device calls: product name and number, EEPROM and
// boot ROM. The EEPROM and the boot ROM hold big-endian bytes.
#pragma once

#include <cstdint>

extern "C" {
/// With a null buffer, sets *length to the length of the name; otherwise copies at most *length characters.
int32_t sysGetProductName(char* buffer, uint32_t* length);
uint32_t sysGetProductNumber(void);
int32_t sysEEPROMRead(void* destination, uint32_t count, uint32_t offset);
/// `device` is the iDevice of the board (null: the first board).
int32_t sysBootROMRead(const void* device, void* destination, uint32_t count, uint32_t offset);
}
