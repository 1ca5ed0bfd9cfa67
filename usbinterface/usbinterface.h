/* The device library's C interface: 19 exports with C linkage and default
 * visibility. `path` is a NUL-terminated UTF-16 string; results are
 * "nonzero = done". Exports the client resolves but never calls still exist, so
 * a library can be checked for completeness. */
#ifndef TESSAVINE_USBINTERFACE_H
#define TESSAVINE_USBINTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef char16_t u16char;
int  DeviceExist(const u16char* vidPid, uint8_t* out500);            /* boot-loader path (UTF-16) into out500 */
int  dcDevices(uint8_t* table42102, const uint16_t* filter40);       /* fills the device table */
int  DeviceData(const u16char* path, uint8_t* buf, int size);        /* never called */
int  Reset(const u16char* path, uint8_t mode, uint8_t zero);
int  Notify(const u16char* path, uint8_t* buf, int size);            /* never called */
int  dcReadAddress(const u16char* path, uint8_t* buf256, uint32_t address, uint32_t size);
int  dcWriteAddress(const u16char* path, const uint8_t* buf2048, uint32_t address, uint32_t size);
int  dcReadProperty(const u16char* path, uint8_t* buf, uint8_t property, int size);   /* never called */
int  dcWriteProperty(const u16char* path, const uint8_t* buf2048, uint8_t property, int count);
int  BootLoader(const u16char* path);                                /* resolved, never called */
void UpdateVersion(const u16char* path, int a, int b);               /* called with 2, 0x11 */
void CheckRom(const u16char* bootPath, uint32_t length, uint32_t check);
void EraseRom(const u16char* bootPath);
int  dcNotifyRGBDevice(const u16char* path, const uint8_t* frame, int size);          /* size 1024 */
void WriteRom(const u16char* bootPath, const uint8_t* block2048, int count, uint32_t offset);
int  Open_vidpid(int vid, int pid);                                  /* never called */
void ColseHandler(int handle);                                       /* never called */
void FinishUpdateRom(const u16char* bootPath);
int  dcWriteDeviceProperty(const u16char* path, const uint8_t* buf2048, uint8_t property, int length, uint16_t tag); /* tag 0x1016 */

#ifdef __cplusplus
}
#endif

#endif
