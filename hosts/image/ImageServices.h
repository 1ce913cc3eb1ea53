// The functions of the image-services module "qvpixsvc", looked up by name, and the host image they work on.
#pragma once

#include "hosts/image/ImageLibrary.h"

#include <cstdint>

/// The host's image cluster: a handle to the image's name and the image itself.
struct HostImage
{
    void* name;
    GRImage_struct* image;
};

/// The words of the forwarding calls; they may carry addresses, so they are pointer-wide.
using ServiceWord = uintptr_t;

extern "C" {
// The library's locks, over host image references.
using LockImageFunction = int32_t(GRImage_struct* const* images, const uint32_t* flags, uint32_t count);
// Reshapes a host image and marks its pixels as written from outside; gives the first pixel and the row pixels.
using ReconstructImageFunction = int32_t(HostImage* image, uint32_t type, uint32_t width, uint32_t height,
                                         int32_t border, uint32_t, uint32_t bits, void** pixel, uint32_t* rowPixels);
using ReconstructImage2Function = int32_t(HostImage* image, uint32_t type, uint32_t width, uint32_t height,
                                          int32_t border, uint32_t, uint32_t bits, uint32_t anywhere, void** pixel,
                                          uint32_t* rowPixels);
// Ends the outside writing once the pixel pointer handed out is no longer used.
using MarkExternalBufferFunction = int32_t(HostImage* image, uint32_t, void** pixel);
// (file name, buffer, bit depth, format code, row pixels, height): writes a PNG file on the controller's disk.
using SaveBufferFunction = int32_t(const char* fileName, const void* buffer, uint32_t bitDepth, uint32_t formatCode,
                                   uint32_t rowPixels, uint32_t height);
using BayerColorDecodeFunction = int32_t(ServiceWord, ServiceWord, ServiceWord, ServiceWord, ServiceWord, ServiceWord,
                                         ServiceWord, ServiceWord, ServiceWord, uint8_t, ServiceWord, ServiceWord);
using CalculateBayerColorLUTFunction = int32_t(ServiceWord, ServiceWord, ServiceWord, ServiceWord, double, double,
                                               double);
using PlotImageFunction = int32_t(ServiceWord, ServiceWord, ServiceWord, ServiceWord, ServiceWord, ServiceWord,
                                  ServiceWord, ServiceWord, ServiceWord);
}
