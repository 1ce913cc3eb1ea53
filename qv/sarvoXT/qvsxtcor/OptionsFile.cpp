// Loading the option table from the INI file, and the module's one options object.
#include "qv/sarvoXT/qvsxtcor/protocol/Options.h"

#include "platform/os/Disk.h"

#include <ace/Configuration.h>
#include <ace/Configuration_Import_Export.h>
#include <ace/Null_Mutex.h>
#include <ace/Singleton.h>

#include <memory>

namespace qv::sarvoXT::XTCore {

Options::Options()
{
    ACE_Configuration_Heap heap;
    ACE_Configuration_Section_Key section;
    bool found = false;
    if (heap.open() == 0) {
        const auto path = os::MapPath(k_OptionsFile);
        ACE_Ini_ImpExp importer(heap);
        found = path && importer.import_config(path->c_str()) == 0 &&
                heap.open_section(heap.root_section(), k_OptionsSection, 0, section) == 0;
    }
    load([&](const char* key) -> std::optional<std::string> {
        ACE_TString value;
        if (!found || heap.get_string_value(section, key, value) != 0)
            return std::nullopt;
        return std::string(value.c_str(), value.length());
    });
}

Options* Options::instance()
{
    return ACE_Singleton<Options, ACE_Null_Mutex>::instance();
}

} // namespace qv::sarvoXT::XTCore
