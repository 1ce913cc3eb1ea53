// The camera file in the brace syntax: read from disk into a parse context, brought up to the current format
// version in memory, applied to a unit or filled from one, and written back whole.
#pragma once

#include "vexa/source/User/CameraFile/CameraFile.h"
#include "vexa/source/User/CameraFile/ParseContext.h"

#include <cstdint>

class NewStyleCameraFile final : public CameraFile
{
public:
    /// The format version that a new file holds, that loads are promoted to and that saves write.
    static constexpr double kCurrentVersion = 6.0;

    NewStyleCameraFile(const char* path, int32_t& status);
    ~NewStyleCameraFile() override = default;

    void AddInterface(VEXAAcqUnit& unit, int32_t& status) override;
    void RemoveInterface(VEXAAcqUnit& unit, int32_t& status) override;
    void LoadFromDisk(bool headerOnly, int32_t& status) override;
    void LoadConfiguration(VEXAAcqUnit& unit, int32_t& status) override;
    void StoreConfiguration(VEXAAcqUnit& unit, int32_t& status) override;
    /// Writes the content beside the file, reads what was written back through the parser, and only then puts it in
    /// the file's place. A write that fails, or a text that would not load again, keeps the old file and gives
    /// 0xBFF60018.
    void SaveToDisk(int32_t& status) override;
    void LoadFromDisk(VEXAAcqUnit& unit, bool headerOnly, int32_t& status) override;
    bool IsInterfaceSupported(VEXAAcqUnit& unit) const override;
    void GetManufacturer(std::string& text, int32_t& status) const override;
    void GetModel(std::string& text, int32_t& status) const override;
    void SetManufacturer(const std::string& text, int32_t& status) override;
    void SetModel(const std::string& text, int32_t& status) override;
    bool IsCurrentVersion() const override;

    void GetParseErrorText(uint32_t* size, char* buffer) const { m_context.GetErrorText(size, buffer); }
    ParseContext& Context() { return m_context; }

private:
    void LoadFile(bool headerOnly, int32_t& status);
    void PromoteToCurrentVersion(int32_t& status);
    void PromoteToVersion410(int32_t& status);
    void PromoteToVersion500(int32_t& status);
    void PromoteToVersion510(int32_t& status);
    void PromoteToVersion550(int32_t& status);
    void PromoteToVersion570(int32_t& status);
    void PromoteSectionTo500(uint32_t section, int32_t& status);

    /// The section's unsigned setting; absent or of another kind: 0 and 0xBFF60056.
    uint32_t ReadSetting(uint32_t section, uint32_t key, int32_t& status) const;
    void WriteSetting(uint32_t section, uint32_t key, uint32_t value, int32_t& status);

    ParseContext m_context;
    bool m_windowRefitPending = false;
};
