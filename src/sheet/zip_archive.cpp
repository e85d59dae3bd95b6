/*
 * Looks up libzip's calls in the shared library on first use and reads a workbook's entries
 * through them. Open turns a block of memory into a libzip archive, kept as an untyped pointer
 * that the other methods cast back and the destructor discards. An entry is addressed by the index
 * Locate gives; Read streams it to a sink in blocks of at most 64 KiB, and ReadAll is Read with a
 * sink that appends to a string. Failures travel as finished sentences, an empty string meaning
 * none.
 */
#include "sheet/zip_archive.h"

#include <dlfcn.h>
#include <zip.h>

#include <vector>

#include "sheet/formats.h"
#include "sheet/workbook.h"

namespace sheet {

// libzip, loaded when the first workbook is opened.
struct ZipArchive::Libzip {
  // decltype takes the signatures from zip.h without using the functions, so calls are
  // type-checked yet the program needs no link to libzip. The pointers may be null while `error`
  // is set.
  decltype(&zip_source_buffer_create) SourceBufferCreate = nullptr;
  decltype(&zip_source_free) SourceFree = nullptr;
  decltype(&zip_open_from_source) OpenFromSource = nullptr;
  decltype(&zip_discard) Discard = nullptr;
  decltype(&zip_error_init) ErrorInit = nullptr;
  decltype(&zip_error_fini) ErrorFini = nullptr;
  decltype(&zip_error_code_zip) ErrorCodeZip = nullptr;
  decltype(&zip_error_strerror) ErrorStrerror = nullptr;
  decltype(&zip_name_locate) NameLocate = nullptr;
  decltype(&zip_get_name) GetName = nullptr;
  decltype(&zip_stat_index) StatIndex = nullptr;
  decltype(&zip_fopen_index) FopenIndex = nullptr;
  decltype(&zip_fread) Fread = nullptr;
  decltype(&zip_fclose) Fclose = nullptr;
  decltype(&zip_file_get_error) FileGetError = nullptr;
  decltype(&zip_get_error) GetError = nullptr;
  std::string error;  // why it could not be loaded; empty once loaded

  static const Libzip& Get();
};

namespace {

template <class F>
bool Bind(void* handle, const char* name, F& function) {
  // F is deduced from the table's member, so the cast fits that member whatever `name` says: the
  // compiler cannot notice a name paired with the wrong member.
  function = reinterpret_cast<F>(::dlsym(handle, name));
  return function != nullptr;
}

// A libzip error code as the reason a workbook is damaged, or as the
// message for an encrypted one.
std::string ZipFailure(int code, const std::string& entry) {
  const std::string part = entry.empty() ? "a part" : entry;
  const std::string damaged(kDamaged);
  switch (code) {
    case ZIP_ER_NOZIP:
      return damaged + "it is not a whole zip archive (cut short, or not a zip at all)";
    case ZIP_ER_INCONS:
      return damaged + "its zip directory does not match its entries";
    case ZIP_ER_MULTIDISK:
      return damaged + "it is one piece of a zip archive split in several";
    case ZIP_ER_CRC:
      return damaged + part + " fails its checksum";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_EOF:
    case ZIP_ER_READ:
      return damaged + part + " does not unpack";
    case ZIP_ER_COMPNOTSUPP:
      return damaged + part + " is packed by a method that cannot be unpacked here";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      // Returned without the damage prefix: an encrypted workbook is not a broken one.
      return std::string(kEncrypted);
    case ZIP_ER_MEMORY:
      return "cannot read the workbook: out of memory";
    default:
      return damaged + "its zip archive cannot be read (libzip error " + std::to_string(code) + ")";
  }
}

}  // namespace

const ZipArchive::Libzip& ZipArchive::Libzip::Get() {
  // Built once, on the first call, and kept, a failed load included: later calls return the same
  // error without trying again. The library is not closed after a successful load, as the pointers
  // lead into it.
  static const Libzip library = [] {
    Libzip l;
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a read; RTLD_LOCAL
    // keeps libzip's symbols from serving other libraries' lookups.
    void* handle = ::dlopen("libzip.so.4", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      l.error = "cannot read workbooks: libzip4 is not installed";
      return l;
    }
    // The chain stops at the first missing call and leaves the later pointers null, so on failure
    // the whole table is replaced by one that holds just the error.
    const bool bound =
        Bind(handle, "zip_source_buffer_create", l.SourceBufferCreate) &&
        Bind(handle, "zip_source_free", l.SourceFree) &&
        Bind(handle, "zip_open_from_source", l.OpenFromSource) && Bind(handle, "zip_discard", l.Discard) &&
        Bind(handle, "zip_error_init", l.ErrorInit) && Bind(handle, "zip_error_fini", l.ErrorFini) &&
        Bind(handle, "zip_error_code_zip", l.ErrorCodeZip) &&
        Bind(handle, "zip_error_strerror", l.ErrorStrerror) &&
        Bind(handle, "zip_name_locate", l.NameLocate) && Bind(handle, "zip_get_name", l.GetName) &&
        Bind(handle, "zip_stat_index", l.StatIndex) && Bind(handle, "zip_fopen_index", l.FopenIndex) &&
        Bind(handle, "zip_fread", l.Fread) && Bind(handle, "zip_fclose", l.Fclose) &&
        Bind(handle, "zip_file_get_error", l.FileGetError) && Bind(handle, "zip_get_error", l.GetError);
    if (!bound)
      l = Libzip{.error = "cannot read workbooks: the installed libzip4 lacks the calls for reading"};
    return l;
  }();
  return library;
}

std::unique_ptr<ZipArchive> ZipArchive::Open(std::string_view bytes, std::string& error) {
  const Libzip& zip = Libzip::Get();
  if (!zip.error.empty()) {
    error = zip.error;
    return nullptr;
  }
  zip_error_t zip_error;
  zip.ErrorInit(&zip_error);
  // The 0 tells libzip not to free the buffer: the bytes remain the caller's.
  zip_source_t* source = zip.SourceBufferCreate(bytes.data(), bytes.size(), 0, &zip_error);
  zip_t* archive = nullptr;
  if (source != nullptr) {
    archive = zip.OpenFromSource(source, ZIP_RDONLY, &zip_error);
    // On failure the source is still the caller's to free; on success the
    // archive owns it.
    if (archive == nullptr) zip.SourceFree(source);
  }
  // Reached with null both when the source could not be made and when the archive could not be
  // opened; zip_error holds the reason either way.
  if (archive == nullptr) {
    error = ZipFailure(zip.ErrorCodeZip(&zip_error), "");
    zip.ErrorFini(&zip_error);
    return nullptr;
  }
  zip.ErrorFini(&zip_error);
  return std::unique_ptr<ZipArchive>(new ZipArchive(archive));
}

// Discarding closes the archive without writing anything back and releases the source it owns.
ZipArchive::~ZipArchive() { Libzip::Get().Discard(static_cast<zip_t*>(archive_)); }

std::optional<std::uint64_t> ZipArchive::Locate(const std::string& name) const {
  const Libzip& zip = Libzip::Get();
  zip_t* archive = static_cast<zip_t*>(archive_);
  // The exact name goes first, so that with both "a.xml" and "A.xml" present each is found under
  // its own spelling.
  zip_int64_t index = zip.NameLocate(archive, name.c_str(), 0);
  if (index < 0) index = zip.NameLocate(archive, name.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return std::nullopt;
  return static_cast<std::uint64_t>(index);
}

bool ZipArchive::Encrypted(std::uint64_t index) const {
  zip_stat_t stat;
  // An entry that cannot be queried counts as unencrypted here; Read then goes on to open it and
  // words the failure from there.
  if (Libzip::Get().StatIndex(static_cast<zip_t*>(archive_), index, 0, &stat) != 0) return false;
  return (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
}

std::string ZipArchive::EntryName(std::uint64_t index) const {
  const char* name = Libzip::Get().GetName(static_cast<zip_t*>(archive_), index, 0);
  return name != nullptr ? name : "";
}

std::string ZipArchive::Read(std::uint64_t index, const std::function<bool(std::string_view)>& sink) const {
  const Libzip& zip = Libzip::Get();
  zip_t* archive = static_cast<zip_t*>(archive_);
  const std::string name = EntryName(index);
  // Asked before opening, so that a protected entry gets the encryption message whatever its size.
  if (Encrypted(index)) return std::string(kEncrypted);
  const std::string too_large = "the workbook is too large: " + name + " unpacks to more than " +
                                std::to_string(kMaxPartBytes / (std::size_t{1024} * 1024)) + " MiB";
  zip_stat_t stat;
  // Refuses by the declared size before unpacking anything. An entry of exactly kMaxPartBytes is
  // still accepted.
  if (zip.StatIndex(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 &&
      stat.size > kMaxPartBytes) {
    return too_large;
  }
  zip_file_t* file = zip.FopenIndex(archive, index, 0);
  if (file == nullptr) return ZipFailure(zip.ErrorCodeZip(zip.GetError(archive)), name);
  std::vector<char> buffer(std::size_t{64} * 1024);
  std::size_t total = 0;
  std::string failure;
  for (;;) {
    const zip_int64_t got = zip.Fread(file, buffer.data(), buffer.size());
    // libzip compares the checksum when it reaches the end of the data, so the sink may already
    // have had every byte when this fails. What it took is provisional until Read returns an empty
    // string.
    if (got < 0) {
      failure = ZipFailure(zip.ErrorCodeZip(zip.FileGetError(file)), name);
      break;
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
    // The size the directory declares is the zip's own word: the bytes
    // unpacked are counted too.
    if (total > kMaxPartBytes) {
      failure = too_large;
      break;
    }
    // A stop by the sink leaves `failure` empty, the same as a full read; the caller has to
    // remember that it stopped.
    if (!sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) break;
  }
  zip.Fclose(file);
  return failure;
}

std::string ZipArchive::ReadAll(std::uint64_t index, std::string& out) const {
  // Earlier content is dropped even if the read fails; after a failure `out` holds the blocks
  // unpacked before it.
  out.clear();
  return Read(index, [&out](std::string_view piece) {
    out.append(piece);
    return true;
  });
}

}  // namespace sheet
