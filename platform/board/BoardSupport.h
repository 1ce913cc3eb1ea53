// The controller's board-support routines for its own hardware: product, EEPROM, boot ROM, LEDs and temperature.
// They name no board and answer for the first one, except the boot-ROM read, which takes the board's bus device.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// With a null buffer, sets *length to the length of the product name, without its NUL. Otherwise copies at most
/// *length characters, without a NUL, and sets *length to the number copied. 0, or -1 when length is null.
int32_t sysGetProductName(char* buffer, uint32_t* length);

uint32_t sysGetProductNumber(void);

/// Copies `count` bytes of the EEPROM from byte `offset`; its words are big-endian and 0xFFFF where erased.
/// 0, or -1 with nothing copied when the range leaves the EEPROM.
int32_t sysEEPROMRead(void* destination, uint32_t count, uint32_t offset);

/// Copies `count` bytes of the boot ROM of the board that is `device`, an iDevice of the device tree (null: the first
/// board), from byte `offset`.
/// 0, or -1 with nothing copied when the board is unknown or the range leaves the ROM.
int32_t sysBootROMRead(const void* device, void* destination, uint32_t count, uint32_t offset);

/// LEDs 2 and 3. A state of 0 is off; LED 2 is on in state 1, LED 3 in state 2. 0, or -1 for another LED.
int32_t sysLEDSetState(int32_t led, int32_t state);
int32_t sysLEDGetState(int32_t led, int32_t* state);

/// Called after every transferred image: the activity LED blinks.
void sysLEDBlinkTrigger(void);

/// The board temperature in degrees Celsius.
double sysTempRead(void);

#ifdef __cplusplus
}
#endif
