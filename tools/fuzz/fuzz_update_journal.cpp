// The journal an update install leaves in its staging folder, as the next
// start reads it: anything that is not a journal is refused, and what is
// read back writes out as a journal that reads back the same.
#include "update/staged_install.h"
#include "update/version_list.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<UpdateJournal> journal = ReadUpdateJournal(bytes);
    if (!journal) return 0;
    for (const UpdateJournal::File& f : journal->files)
        if (!CheckEntryPathForm(f.path).isEmpty()) std::abort();
    for (const QString& folder : journal->folders)
        if (!CheckEntryPathForm(folder).isEmpty()) std::abort();
    const std::optional<UpdateJournal> again = ReadUpdateJournal(WriteUpdateJournal(*journal));
    if (!again || again->installed != journal->installed || again->folders != journal->folders ||
        again->files.size() != journal->files.size())
        std::abort();
    for (qsizetype i = 0; i < journal->files.size(); ++i)
        if (again->files[i].path != journal->files[i].path || again->files[i].hadOriginal != journal->files[i].hadOriginal)
            std::abort();
    return 0;
}
