// The server file routines of the system database as a UDR library
// (EXTERNAL NAME 'ruvato_fileops!<routine>' ENGINE UDR). Each procedure answers
// exactly one row. Built on the UDR interfaces of firebird/Interface.h directly:
// firebird/UdrCppEngine.h would pull in Boost.Preprocessor through Message.h. The messages are read
// through the routine's declared metadata, so the declaration in schema/server_routines.sql decides
// the types.
//
// The data roots come from ruvato_udr.conf in the server's root folder, read at
// every call: a changed list takes effect without a server restart, and a
// missing file refuses everything.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <firebird/Interface.h>

#include "udr/file_guard.h"

namespace {

using Firebird::IMessageMetadata;
using Firebird::ThrowStatusWrapper;

// Releases a reference-counted metadata interface.
class MetadataRef {
  public:
    explicit MetadataRef(IMessageMetadata* m) : m_(m) {}
    ~MetadataRef() {
        if (m_ != nullptr) {
            m_->release();
        }
    }
    MetadataRef(const MetadataRef&) = delete;
    MetadataRef& operator=(const MetadataRef&) = delete;
    IMessageMetadata* get() const { return m_; }

  private:
    IMessageMetadata* m_;
};

[[noreturn]] void RaiseText(ThrowStatusWrapper* status, const std::string& text) {
    const ISC_STATUS vector[] = {isc_arg_gds, isc_random, isc_arg_string,
                                 reinterpret_cast<ISC_STATUS>(text.c_str()), isc_arg_end};
    throw Firebird::FbException(status, vector);
}

// Text parameter `index` of a message (NULL gives an empty text).
std::string ReadText(ThrowStatusWrapper* status, IMessageMetadata* meta, const unsigned char* msg,
                     unsigned index) {
    const unsigned nullOffset = meta->getNullOffset(status, index);
    if (*reinterpret_cast<const std::int16_t*>(msg + nullOffset) != 0) {
        return {};
    }
    const unsigned offset = meta->getOffset(status, index);
    const unsigned type = meta->getType(status, index) & ~1u;
    const unsigned length = meta->getLength(status, index);
    if (type == SQL_VARYING) {
        std::uint16_t n = 0;
        std::memcpy(&n, msg + offset, sizeof n);
        return std::string(reinterpret_cast<const char*>(msg + offset + 2),
                           std::min<unsigned>(n, length));
    }
    if (type == SQL_TEXT) {
        std::string s(reinterpret_cast<const char*>(msg + offset), length);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    RaiseText(status, "ruvato_fileops: a text parameter is declared with another type");
}

void WriteInt(ThrowStatusWrapper* status, IMessageMetadata* meta, unsigned char* msg,
              unsigned index, int value) {
    if ((meta->getType(status, index) & ~1u) != SQL_LONG) {
        RaiseText(status, "ruvato_fileops: the result is not declared INTEGER");
    }
    const std::int32_t v = value;
    std::memcpy(msg + meta->getOffset(status, index), &v, sizeof v);
    const std::int16_t notNull = 0;
    std::memcpy(msg + meta->getNullOffset(status, index), &notNull, sizeof notNull);
}

void WriteText(ThrowStatusWrapper* status, IMessageMetadata* meta, unsigned char* msg,
               unsigned index, const std::string& text) {
    if ((meta->getType(status, index) & ~1u) != SQL_VARYING) {
        RaiseText(status, "ruvato_fileops: the result is not declared VARCHAR");
    }
    const unsigned length = meta->getLength(status, index);
    if (text.size() > length) {
        RaiseText(status, "ruvato_fileops: the result does not fit its column");
    }
    const auto n = static_cast<std::uint16_t>(text.size());
    const unsigned offset = meta->getOffset(status, index);
    std::memcpy(msg + offset, &n, sizeof n);
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a VARCHAR is length-counted
    std::memcpy(msg + offset + 2, text.data(), text.size());
    const std::int16_t notNull = 0;
    std::memcpy(msg + meta->getNullOffset(status, index), &notNull, sizeof notNull);
}

std::vector<std::filesystem::path> Roots(Firebird::IMaster* master) {
    const char* root = master->getConfigManager()->getRootDirectory();
    return ruvato::udr::ReadDataRoots(std::filesystem::path(root != nullptr ? root : "") /
                                      std::string(ruvato::udr::kConfigFileName));
}

// Runs the work of one call and turns its failures into Firebird errors.
template <typename Work>
void Guarded(ThrowStatusWrapper* status, Work&& work) {
    try {
        work();
    } catch (const Firebird::FbException&) {
        throw;
    } catch (const std::exception& e) {
        RaiseText(status, e.what());
    }
}

enum class Routine { FileOperation, DirectoryTest, LongToShortFileName };

// One call: does the work when opened and hands out its single row.
class OneRow final : public Firebird::IExternalResultSetImpl<OneRow, ThrowStatusWrapper> {
  public:
    FB_BOOLEAN fetch(ThrowStatusWrapper*) {
        return std::exchange(pending_, false) ? FB_TRUE : FB_FALSE;
    }
    void dispose() { delete this; }

  private:
    bool pending_ = true;
};

class FileProcedure final
    : public Firebird::IExternalProcedureImpl<FileProcedure, ThrowStatusWrapper> {
  public:
    FileProcedure(Firebird::IMaster* master, Firebird::IRoutineMetadata* metadata, Routine routine)
        : master_(master), metadata_(metadata), routine_(routine) {}

    void dispose() { delete this; }
    void getCharSet(ThrowStatusWrapper*, Firebird::IExternalContext*, char*, unsigned) {}

    Firebird::IExternalResultSet* open(ThrowStatusWrapper* status, Firebird::IExternalContext*,
                                       void* in, void* out) {
        Guarded(status, [&] {
            MetadataRef inMeta(metadata_->getInputMetadata(status));
            MetadataRef outMeta(metadata_->getOutputMetadata(status));
            const auto* msg = static_cast<const unsigned char*>(in);
            auto* result = static_cast<unsigned char*>(out);
            const std::string first = ReadText(status, inMeta.get(), msg, 0);
            switch (routine_) {
                case Routine::FileOperation: {
                    const std::string path1 = ReadText(status, inMeta.get(), msg, 1);
                    const std::string path2 = ReadText(status, inMeta.get(), msg, 2);
                    const bool answer =
                        ruvato::udr::FileOperation(first, path1, path2, Roots(master_));
                    WriteInt(status, outMeta.get(), result, 0, answer ? 1 : 0);
                    break;
                }
                case Routine::DirectoryTest: {
                    const std::string path1 = ReadText(status, inMeta.get(), msg, 1);
                    const bool answer = ruvato::udr::DirectoryTest(first, path1, Roots(master_));
                    WriteInt(status, outMeta.get(), result, 0, answer ? 1 : 0);
                    break;
                }
                case Routine::LongToShortFileName:
                    WriteText(status, outMeta.get(), result, 0,
                              ruvato::udr::LongToShortFileName(first, Roots(master_)));
                    break;
            }
        });
        return new OneRow;
    }

  private:
    Firebird::IMaster* master_;
    Firebird::IRoutineMetadata* metadata_;  // owned by the engine, outlives the procedure
    Routine routine_;
};

// The messages keep the declared formats: setup leaves both builders alone.
class Factory final : public Firebird::IUdrProcedureFactoryImpl<Factory, ThrowStatusWrapper> {
  public:
    explicit Factory(Routine routine) : routine_(routine) {}
    void dispose() {}  // static instances
    void setup(ThrowStatusWrapper*, Firebird::IExternalContext*, Firebird::IRoutineMetadata*,
               Firebird::IMetadataBuilder*, Firebird::IMetadataBuilder*) {}
    Firebird::IExternalProcedure* newItem(ThrowStatusWrapper*, Firebird::IExternalContext* context,
                                          Firebird::IRoutineMetadata* metadata) {
        return new FileProcedure(context->getMaster(), metadata, routine_);
    }

  private:
    Routine routine_;
};

Factory fileOperationFactory(Routine::FileOperation);
Factory directoryTestFactory(Routine::DirectoryTest);
Factory longToShortFactory(Routine::LongToShortFileName);

// Tells the engine when this library is unloaded before it (the engine's flag
// is set from the destructor of a static object of the library).
class UnloadDetector {
  public:
    explicit UnloadDetector(FB_BOOLEAN* theirs) : theirs_(theirs) {}
    ~UnloadDetector() {
        if (!mine) {
            *theirs_ = FB_TRUE;
        }
    }
    FB_BOOLEAN mine = FB_FALSE;

  private:
    FB_BOOLEAN* theirs_;
};

}  // namespace

// The entry point the UDR engine calls once when it loads the library.
extern "C" FB_DLL_EXPORT FB_BOOLEAN* FB_UDR_PLUGIN_ENTRY_POINT(Firebird::IStatus* status,
                                                               FB_BOOLEAN* theirUnloadFlag,
                                                               Firebird::IUdrPlugin* plugin) {
    Firebird::CheckStatusWrapper st(status);
    plugin->registerProcedure(&st, "fileoperation", &fileOperationFactory);
    if ((st.getState() & Firebird::IStatus::STATE_ERRORS) == 0) {
        plugin->registerProcedure(&st, "directorytest", &directoryTestFactory);
    }
    if ((st.getState() & Firebird::IStatus::STATE_ERRORS) == 0) {
        plugin->registerProcedure(&st, "longtoshortfilename", &longToShortFactory);
    }
    static UnloadDetector detector(theirUnloadFlag);
    return &detector.mine;
}
