// The common face of the two kinds of camera file, the INI ("old-style") one and the brace ("new-style") one: the
// camera-file manager makes the kind that a unit's board uses, loads it, does one job through these operations and
// deletes it again.
#pragma once

#include <cstdint>
#include <string>

class VEXAAcqUnit;

class CameraFile
{
public:
    /// Keeps `path`, the file as the manager resolved it; -50352 when it cannot be stored.
    CameraFile(const char* path, int32_t& status);
    virtual ~CameraFile() = default;
    CameraFile(const CameraFile&) = delete;
    CameraFile& operator=(const CameraFile&) = delete;

    const char* GetName() const { return m_name.c_str(); }

    // What a kind does not offer sets 0xBFF60001, unless an error is held.
    /// Adds the description of the unit's interface type.
    virtual void AddInterface(VEXAAcqUnit& unit, int32_t& status);
    virtual void RemoveInterface(VEXAAcqUnit& unit, int32_t& status);
    /// No kind keeps error texts of its loads.
    virtual void GetErrorText(uint32_t* code, char* text, int32_t& status) const;
    /// Reads the file without a unit.
    virtual void LoadFromDisk(bool headerOnly, int32_t& status);

    /// Applies the loaded content to the unit.
    virtual void LoadConfiguration(VEXAAcqUnit& unit, int32_t& status) = 0;
    /// Takes the unit's present settings into the content in memory.
    virtual void StoreConfiguration(VEXAAcqUnit& unit, int32_t& status) = 0;
    /// Writes the content, replacing the file whole or keeping it as it was.
    virtual void SaveToDisk(int32_t& status) = 0;
    /// Reads the file for the unit; 0xBFF60108 when it has nothing for the unit's interface.
    virtual void LoadFromDisk(VEXAAcqUnit& unit, bool headerOnly, int32_t& status) = 0;
    virtual bool IsInterfaceSupported(VEXAAcqUnit& unit) const = 0;
    virtual void GetManufacturer(std::string& text, int32_t& status) const = 0;
    virtual void GetModel(std::string& text, int32_t& status) const = 0;
    virtual void SetManufacturer(const std::string& text, int32_t& status) = 0;
    virtual void SetModel(const std::string& text, int32_t& status) = 0;
    /// The content is of the newest version of its format (older ones are upgraded as they load).
    virtual bool IsCurrentVersion() const = 0;

private:
    std::string m_name;
};
