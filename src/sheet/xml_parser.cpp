#include "sheet/xml_parser.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <pugixml.hpp>

#include "sheet/formats.h"

namespace sheet {

namespace {

// pugixml, loaded when the first part is parsed. Its member functions are
// called as the C++ ABI calls them, the object's address first; the
// handles it returns (a node, an attribute: one pointer each) and takes are
// XmlNode and XmlAttribute, and its parse result is the same three fields.
struct Pugi {
  struct Result {
    pugi::xml_parse_status status;
    std::ptrdiff_t offset;
    pugi::xml_encoding encoding;
  };
  using NodeOfNode = XmlNode (*)(const XmlNode*);

  NodeOfNode first_child = nullptr;
  NodeOfNode last_child = nullptr;
  NodeOfNode next_sibling = nullptr;
  NodeOfNode parent = nullptr;
  pugi::xml_node_type (*type)(const XmlNode*) = nullptr;
  const char* (*name)(const XmlNode*) = nullptr;
  const char* (*value)(const XmlNode*) = nullptr;
  XmlAttribute (*first_attribute)(const XmlNode*) = nullptr;
  XmlAttribute (*next_attribute)(const XmlAttribute*) = nullptr;
  const char* (*attribute_name)(const XmlAttribute*) = nullptr;
  const char* (*attribute_value)(const XmlAttribute*) = nullptr;
  std::ptrdiff_t (*offset_debug)(const XmlNode*) = nullptr;
  void (*make_document)(void*) = nullptr;
  void (*destroy_document)(void*) = nullptr;
  void (*reset_document)(void*) = nullptr;
  Result (*load_buffer_inplace)(void*, void*, std::size_t, unsigned, pugi::xml_encoding) = nullptr;
  void (*set_memory_management_functions)(void* (*)(std::size_t), void (*)(void*)) = nullptr;
  std::string error;  // why it could not be loaded; empty once loaded

  static const Pugi& Get();
};

static_assert(sizeof(pugi::xml_document) <= sizeof(XmlPiece::tree) && alignof(pugi::xml_document) <= 16,
              "pugixml's document fits the room a piece keeps for it");
static_assert(sizeof(pugi::xml_node) == sizeof(XmlNode) &&
                  sizeof(pugi::xml_attribute) == sizeof(XmlAttribute),
              "pugixml's handles are one pointer each");
static_assert(sizeof(pugi::xml_parse_result) == sizeof(Pugi::Result),
              "pugixml's parse result has its three fields");

template <class F>
bool Bind(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(handle, name));
  return function != nullptr;
}

const Pugi& Pugi::Get() {
  static const Pugi library = [] {
    Pugi l;
    void* handle = ::dlopen("libpugixml.so.1", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      l.error = "cannot read workbooks: libpugixml1v5 is not installed";
      return l;
    }
    const bool bound = Bind(handle, "_ZNK4pugi8xml_node11first_childEv", l.first_child) &&
                       Bind(handle, "_ZNK4pugi8xml_node10last_childEv", l.last_child) &&
                       Bind(handle, "_ZNK4pugi8xml_node12next_siblingEv", l.next_sibling) &&
                       Bind(handle, "_ZNK4pugi8xml_node6parentEv", l.parent) &&
                       Bind(handle, "_ZNK4pugi8xml_node4typeEv", l.type) &&
                       Bind(handle, "_ZNK4pugi8xml_node4nameEv", l.name) &&
                       Bind(handle, "_ZNK4pugi8xml_node5valueEv", l.value) &&
                       Bind(handle, "_ZNK4pugi8xml_node15first_attributeEv", l.first_attribute) &&
                       Bind(handle, "_ZNK4pugi13xml_attribute14next_attributeEv", l.next_attribute) &&
                       Bind(handle, "_ZNK4pugi13xml_attribute4nameEv", l.attribute_name) &&
                       Bind(handle, "_ZNK4pugi13xml_attribute5valueEv", l.attribute_value) &&
                       Bind(handle, "_ZNK4pugi8xml_node12offset_debugEv", l.offset_debug) &&
                       Bind(handle, "_ZN4pugi12xml_documentC1Ev", l.make_document) &&
                       Bind(handle, "_ZN4pugi12xml_documentD1Ev", l.destroy_document) &&
                       Bind(handle, "_ZN4pugi12xml_document5resetEv", l.reset_document) &&
                       Bind(handle, "_ZN4pugi12xml_document19load_buffer_inplaceEPvmjNS_12xml_encodingE",
                            l.load_buffer_inplace) &&
                       Bind(handle, "_ZN4pugi31set_memory_management_functionsEPFPvmEPFvS0_E",
                            l.set_memory_management_functions);
    if (!bound)
      l = Pugi{.error = "cannot read workbooks: the installed libpugixml1v5 lacks the parser's calls"};
    return l;
  }();
  return library;
}

// The calls on handles, through the library, which each function looks up
// once.
XmlNode FirstChild(const Pugi& p, XmlNode n) { return p.first_child(&n); }
XmlNode LastChild(const Pugi& p, XmlNode n) { return p.last_child(&n); }
XmlNode NextSibling(const Pugi& p, XmlNode n) { return p.next_sibling(&n); }
XmlNode Parent(const Pugi& p, XmlNode n) { return p.parent(&n); }
pugi::xml_node_type Type(const Pugi& p, XmlNode n) { return p.type(&n); }
const char* Name(const Pugi& p, XmlNode n) { return p.name(&n); }
const char* Value(const Pugi& p, XmlNode n) { return p.value(&n); }
XmlAttribute FirstAttribute(const Pugi& p, XmlNode n) { return p.first_attribute(&n); }
XmlAttribute NextAttribute(const Pugi& p, XmlAttribute a) { return p.next_attribute(&a); }
const char* Name(const Pugi& p, XmlAttribute a) { return p.attribute_name(&a); }
const char* Value(const Pugi& p, XmlAttribute a) { return p.attribute_value(&a); }

// The element put after a piece's last byte. It lands inside the innermost
// element still open there, so its ancestors in the piece's tree are the
// elements the next piece is parsed inside. No other element of the piece
// can come after it.
constexpr std::string_view kCutMark = "<rollkit-cut/>";
constexpr const char* kCutName = "rollkit-cut";

constexpr unsigned kParseOptions = pugi::parse_minimal | pugi::parse_escapes | pugi::parse_cdata |
                                   pugi::parse_eol | pugi::parse_wconv_attribute | pugi::parse_ws_pcdata |
                                   pugi::parse_doctype;

// Whether the part can be cut into pieces: it is UTF-8 (bytes of markup
// are then the bytes of '<' wherever they stand). A part in another
// encoding, which the XML declaration names or a byte order mark shows, is
// parsed whole.
bool CanBeCut(std::string_view part) {
  if (part.substr(0, 3) == "\xEF\xBB\xBF") part.remove_prefix(3);
  if (part.empty() || part[0] != '<') return false;
  if (part.substr(0, 5) != "<?xml") return true;
  const std::size_t end = part.find("?>");  // npos, past any bound, when the declaration does not end
  if (end > 1024) return false;
  const std::string_view declaration = part.substr(0, end);
  const std::size_t encoding = declaration.find("encoding");
  if (encoding == std::string_view::npos) return true;
  const std::size_t quote = declaration.find_first_of("\"'", encoding);
  if (quote == std::string_view::npos) return false;
  const std::size_t close = declaration.find(declaration[quote], quote + 1);
  if (close == std::string_view::npos) return false;
  const std::string_view name = declaration.substr(quote + 1, close - quote - 1);
  return EqualIgnoringAsciiCase(name, "utf-8");
}

// Why pugixml stopped, in a few words; `at_end` when it stopped at the end
// of what it was given.
std::string Reason(pugi::xml_parse_status status, bool at_end) {
  switch (status) {
    case pugi::status_no_document_element:
      return "no element found";
    case pugi::status_end_element_mismatch:
      return at_end ? "the part ends inside an element" : "mismatched tag";
    case pugi::status_bad_start_element:
      return "a start tag is not well-formed";
    case pugi::status_bad_attribute:
      return "an attribute is not well-formed";
    case pugi::status_bad_end_element:
      return "an end tag is not well-formed";
    case pugi::status_bad_pcdata:
      return "text is not well-formed";
    case pugi::status_bad_comment:
      return "a comment is not closed";
    case pugi::status_bad_cdata:
      return "a CDATA section is not closed";
    case pugi::status_bad_pi:
      return "a processing instruction is not well-formed";
    case pugi::status_unrecognized_tag:
      return "unknown markup";
    case pugi::status_out_of_memory:
      return "out of memory";
    default:
      return "not XML";
  }
}

// The line breaks in `bytes`.
std::size_t LineBreaks(std::string_view bytes) {
  std::size_t count = 0;
  for (const char *p = bytes.data(), *end = p + bytes.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
       ++p)
    ++count;
  return count;
}

// Where `bytes` stop being UTF-8 (an overlong form, a surrogate, past
// U+10FFFF, a sequence cut short or a stray byte); npos where they are.
std::size_t FirstNotUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Eight bytes of ASCII at a time, the usual run of markup.
    if (i + 8 <= n) {
      std::uint64_t eight;
      std::memcpy(&eight, p + i, 8);
      if ((eight & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      return i;
    }
    if (i + length > n || p[i + 1] < low || p[i + 1] > high) return i;
    for (std::size_t k = 2; k < length; ++k) {
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return i;
    }
    i += length;
  }
  return std::string_view::npos;
}

// The offset in the parsed bytes of the first node whose text or attribute
// is not UTF-8 (a character reference to a surrogate or past U+10FFFF,
// which pugixml writes out as it stands), or -1.
std::ptrdiff_t FirstNotUnicode(const Pugi& p, XmlNode document) {
  XmlNode n = FirstChild(p, document);
  while (n) {
    const pugi::xml_node_type type = Type(p, n);
    bool bad = false;
    if (type == pugi::node_pcdata || type == pugi::node_cdata) {
      bad = FirstNotUtf8(Value(p, n)) != std::string_view::npos;
    } else if (type == pugi::node_element) {
      for (XmlAttribute a = FirstAttribute(p, n); a && !bad; a = NextAttribute(p, a))
        bad = FirstNotUtf8(Value(p, a)) != std::string_view::npos;
    }
    if (bad) return std::max<std::ptrdiff_t>(p.offset_debug(&n), 0);
    if (XmlNode child = FirstChild(p, n)) {
      n = child;
      continue;
    }
    while (!NextSibling(p, n)) {
      n = Parent(p, n);
      if (Type(p, n) == pugi::node_document) return -1;
    }
    n = NextSibling(p, n);
  }
  return -1;
}

// pugixml's memory, kept between the pieces of a part: each piece's tree
// takes as many pages as the one before it, and pages handed back to the C
// library would go back to the system and be faulted in again for the next
// piece. Pages are of one size; up to kMostKept freed pages are kept for the
// next tree, larger blocks (long texts) come and go as they are asked for.
class PagePool {
 public:
  static void* Allocate(std::size_t size) {
    if (size <= kPageBytes) {
      const std::lock_guard lock(Instance().mutex_);
      std::vector<void*>& kept = Instance().kept_;
      if (!kept.empty()) {
        void* block = kept.back();
        kept.pop_back();
        return Payload(block);
      }
    }
    const std::size_t whole = std::max(size, kPageBytes) + kHeaderBytes;
    void* block = std::malloc(whole);
    if (block == nullptr) return nullptr;
    *static_cast<std::size_t*>(block) = std::max(size, kPageBytes);
    return Payload(block);
  }

  static void Deallocate(void* payload) {
    if (payload == nullptr) return;
    void* block = static_cast<char*>(payload) - kHeaderBytes;
    if (*static_cast<std::size_t*>(block) == kPageBytes) {
      const std::lock_guard lock(Instance().mutex_);
      std::vector<void*>& kept = Instance().kept_;
      if (kept.size() < kMostKept) {
        kept.push_back(block);
        return;
      }
    }
    std::free(block);
  }

  // Makes pugixml allocate through the pool, once.
  static void Install() {
    static const bool installed = [] {
      Instance().kept_.reserve(kMostKept);
      Pugi::Get().set_memory_management_functions(Allocate, Deallocate);
      return true;
    }();
    static_cast<void>(installed);
  }

 private:
  static constexpr std::size_t kPageBytes =
      std::size_t{40} * 1024;  // pugixml's page of 32 KiB with its header
  static constexpr std::size_t kHeaderBytes = alignof(std::max_align_t);
  static constexpr std::size_t kMostKept = 64;

  static PagePool& Instance() {
    static PagePool pool;
    return pool;
  }

  PagePool() = default;
  PagePool(const PagePool&) = delete;
  PagePool& operator=(const PagePool&) = delete;
  // At exit, once no tree is left: the pages kept go back.
  ~PagePool() {
    for (void* block : kept_) std::free(block);
  }
  static void* Payload(void* block) { return static_cast<char*>(block) + kHeaderBytes; }

  std::mutex mutex_;
  std::vector<void*> kept_;
};

}  // namespace

XmlNamespaces::XmlNamespaces() { declared_.emplace_back("xml", "http://www.w3.org/XML/1998/namespace"); }

std::size_t XmlNamespaces::Declare(XmlNode element) {
  const Pugi& p = Pugi::Get();
  std::size_t count = 0;
  for (XmlAttribute a = FirstAttribute(p, element); a; a = NextAttribute(p, a)) {
    const char* name = Name(p, a);
    if (!DeclaresNamespace(name)) continue;
    declared_.emplace_back(name[5] == ':' ? name + 6 : "", Value(p, a));
    ++count;
  }
  if (count > 0) Forget();
  return count;
}

void XmlNamespaces::Forget() {
  for (Remembered& r : remembered_) r.held = false;
  default_ = {};
  for (auto d = declared_.rbegin(); d != declared_.rend(); ++d) {
    if (d->first.empty()) {
      default_ = d->second;
      break;
    }
  }
}

void XmlNamespaces::Drop(std::size_t count) {
  if (count == 0) return;
  declared_.erase(declared_.end() - static_cast<std::ptrdiff_t>(count), declared_.end());
  Forget();
}

std::string_view XmlNamespaces::Lookup(std::string_view prefix) const {
  for (const Remembered& r : remembered_) {
    if (r.held && r.prefix == prefix) return r.uri;
  }
  std::string_view uri;  // a prefix no element declares: the name is taken by its local part
  for (auto d = declared_.rbegin(); d != declared_.rend(); ++d) {
    if (d->first == prefix) {
      uri = d->second;
      break;
    }
  }
  Remembered& r = remembered_[next_remembered_];
  next_remembered_ = (next_remembered_ + 1) % std::size(remembered_);
  r.prefix.assign(prefix);
  r.uri = uri;
  r.held = true;
  return uri;
}

XmlName XmlNamespaces::Resolve(const char* qualified, bool element) const {
  // One pass over the name, which is short, for its end and its colon.
  const char* colon = nullptr;
  const char* end = qualified;
  for (; *end != '\0'; ++end) {
    if (*end == ':' && colon == nullptr) colon = end;
  }
  if (colon == nullptr) {
    // An attribute without a prefix is in no namespace, not the default one.
    const std::string_view local(qualified, static_cast<std::size_t>(end - qualified));
    return {element ? default_ : std::string_view(), local};
  }
  const std::string_view prefix(qualified, static_cast<std::size_t>(colon - qualified));
  return {Lookup(prefix), std::string_view(colon + 1, static_cast<std::size_t>(end - colon - 1))};
}

const char* XmlAttributes::Find(std::string_view uri, std::string_view local) const {
  const Pugi& p = Pugi::Get();
  for (XmlAttribute a = FirstAttribute(p, element_); a; a = NextAttribute(p, a)) {
    const char* raw = Name(p, a);
    if (DeclaresNamespace(raw)) continue;
    const XmlName name = namespaces_.Attribute(raw);
    if (name.local == local && name.uri == uri) return Value(p, a);
  }
  return nullptr;
}

const char* XmlAttributes::FindLocal(std::string_view local) const {
  const Pugi& p = Pugi::Get();
  for (XmlAttribute a = FirstAttribute(p, element_); a; a = NextAttribute(p, a)) {
    const char* raw = Name(p, a);
    if (DeclaresNamespace(raw)) continue;
    if (namespaces_.Attribute(raw).local == local) return Value(p, a);
  }
  return nullptr;
}

const char* XmlAttributes::FindUnprefixed(std::string_view local) const {
  const Pugi& p = Pugi::Get();
  for (XmlAttribute a = FirstAttribute(p, element_); a; a = NextAttribute(p, a)) {
    const char* name = Name(p, a);
    if (std::strncmp(name, local.data(), local.size()) == 0 && name[local.size()] == '\0') return Value(p, a);
  }
  return nullptr;
}

XmlPiece::XmlPiece() = default;

XmlPiece::~XmlPiece() {
  if (made) Pugi::Get().destroy_document(tree);
}

XmlPieceParser::XmlPieceParser(std::size_t piece_bytes)
    : piece_bytes_(std::max<std::size_t>(piece_bytes, 1)), gather_(piece_bytes_) {
  const Pugi& pugi = Pugi::Get();
  if (!pugi.error.empty()) {
    unavailable_ = pugi.error;
    failed_ = true;
    return;
  }
  PagePool::Install();
  pugi.make_document(piece_.tree);
  piece_.made = true;
}

std::size_t XmlPieceParser::NextCut() {
  while (!whole_ && pending_.size() >= gather_) {
    if (!started_ && !CanBeCut(pending_)) {
      whole_ = true;
      break;
    }
    // The piece ends before the last '<': a '<' is always markup, or within
    // a comment or CDATA section, where the piece does not parse and more
    // is gathered before the next cut.
    const char* begin = pending_.data();
    const void* at = ::memrchr(begin, '<', pending_.size());
    const std::size_t cut =
        at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(at) - begin) : 0;
    if (cut > 0 && ParsePiece(cut, false)) {
      gather_ = piece_bytes_;
      return cut;
    }
    if (failed_) return 0;
    gather_ = pending_.size() * 2;
  }
  return 0;
}

bool XmlPieceParser::ParsePiece(std::size_t end, bool last) {
  const Pugi& p = Pugi::Get();
  XmlPiece* piece = &piece_;
  p.reset_document(piece->tree);
  piece->mark = XmlNode();
  std::string& bytes = piece->bytes;
  bytes.clear();
  std::size_t context_bytes = 0;
  for (const std::string& name : open_) context_bytes += name.size() + 2;
  bytes.reserve(context_bytes + end + kCutMark.size());
  for (const std::string& name : open_) {
    bytes += '<';
    bytes += name;
    bytes += '>';
  }
  bytes.append(pending_, 0, end);
  if (!last) bytes += kCutMark;
  // The text of a workbook is UTF-8, and so are the cells made of it: bytes
  // that are not are refused here, as the part's own, where the part is
  // UTF-8; what pugixml converted from another encoding, and characters
  // written as references, are looked at in the tree.
  const bool utf8 = started_ || CanBeCut(pending_);
  // Looked for before the parse, which writes the references over in place.
  const bool references = std::string_view(bytes).find("&#") != std::string_view::npos;
  if (utf8) {
    if (const std::size_t bad = FirstNotUtf8(std::string_view(bytes).substr(context_bytes));
        bad != std::string_view::npos) {
      RefuseAt(context_bytes + bad, context_bytes, "a byte that is not UTF-8");
      return false;
    }
  }

  const Pugi::Result result = p.load_buffer_inplace(piece->tree, bytes.data(), bytes.size(), kParseOptions,
                                                    started_ ? pugi::encoding_utf8 : pugi::encoding_auto);
  const XmlNode document = piece->Document();
  bool doctype = result.status == pugi::status_bad_doctype;
  for (XmlNode n = FirstChild(p, document); n; n = NextSibling(p, n)) {
    if (Type(p, n) == pugi::node_doctype) doctype = true;
  }
  if (doctype) {
    doctype_ = failed_ = true;
    return false;
  }

  XmlNode innermost_open = document;
  if (!last) {
    XmlNode mark = document;
    while (XmlNode child = LastChild(p, mark)) mark = child;
    const bool at_mark = Type(p, mark) == pugi::node_element && std::strcmp(Name(p, mark), kCutName) == 0;
    // The elements still open at the cut are not closed: pugixml stops at
    // the end of the bytes, with the tree whole up to there.
    const bool whole =
        result.status == pugi::status_ok || (result.status == pugi::status_end_element_mismatch &&
                                             static_cast<std::size_t>(result.offset) + 1 >= bytes.size());
    if (!at_mark || !whole) return false;  // a cut within a comment or CDATA section, or bad XML before it
    piece->mark = mark;
    innermost_open = Parent(p, mark);
  } else if (result.status != pugi::status_ok) {
    Refuse(result.status, result.offset, context_bytes);
    return false;
  }

  if (!utf8 || references) {
    if (const std::ptrdiff_t bad = FirstNotUnicode(p, document); bad >= 0) {
      RefuseAt(static_cast<std::size_t>(bad), context_bytes, "a character that is not Unicode");
      return false;
    }
  }

  piece->open_before = open_.size();
  piece->context_bytes = context_bytes;
  started_ = true;
  lines_before_ += LineBreaks(std::string_view(pending_).substr(0, end));
  pending_.erase(0, end);
  open_.clear();
  for (XmlNode n = innermost_open; Type(p, n) == pugi::node_element; n = Parent(p, n))
    open_.emplace_back(Name(p, n));
  std::reverse(open_.begin(), open_.end());
  return true;
}

void XmlPieceParser::Refuse(int status, std::ptrdiff_t offset_in_piece, std::size_t context_bytes) {
  const std::string& bytes = piece_.bytes;
  const auto offset =
      std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset_in_piece, 0)), bytes.size());
  const auto why = static_cast<pugi::xml_parse_status>(status);
  out_of_memory_ = why == pugi::status_out_of_memory;
  RefuseAt(offset, context_bytes, Reason(why, offset + 1 >= bytes.size()));
}

void XmlPieceParser::RefuseAt(std::size_t offset, std::size_t context_bytes, const std::string& why) {
  failed_ = true;
  const std::string_view bytes = piece_.bytes;
  offset = std::min(offset, bytes.size());
  const std::size_t from = std::min(context_bytes, offset);
  const std::size_t line = lines_before_ + 1 + LineBreaks(bytes.substr(from, offset - from));
  error_ = "line " + std::to_string(line) + ": " + why;
}

bool XmlWalker::Walk(const XmlPiece& piece) {
  const Pugi& p = Pugi::Get();
  const XmlNode document = piece.Document();
  // The open elements before the piece (its first nodes, one inside the
  // other) and after it (the cut mark's ancestors), by depth.
  std::vector<XmlNode> before;
  for (XmlNode n = FirstChild(p, document); before.size() < piece.open_before; n = FirstChild(p, n))
    before.push_back(n);
  std::vector<XmlNode> after;
  if (piece.mark) {
    for (XmlNode n = Parent(p, piece.mark); Type(p, n) == pugi::node_element; n = Parent(p, n))
      after.push_back(n);
    std::reverse(after.begin(), after.end());
  }
  const XmlNode mark = piece.mark;
  // Namespaces are declared on a part's first elements: a piece without
  // "xmlns" in it declares none, and its elements' attributes need no look.
  const bool declares =
      std::string_view(piece.bytes).substr(piece.context_bytes).find("xmlns") != std::string_view::npos;

  const auto enter = [&](XmlNode n, pugi::xml_node_type type, std::size_t depth) {
    if (type == pugi::node_pcdata || type == pugi::node_cdata) {
      const char* text = Value(p, n);
      handler_.Text(std::string_view(text, std::strlen(text)));
    } else if (type == pugi::node_element && n != mark && !(depth < before.size() && before[depth] == n)) {
      if (depth >= kMaxXmlDepth) {
        too_deep_ = true;
        return;
      }
      declared_.push_back(declares ? namespaces_.Declare(n) : 0);
      handler_.Start(namespaces_.Element(Name(p, n)), XmlAttributes(n, namespaces_));
    }
  };
  const auto leave = [&](XmlNode n, pugi::xml_node_type type, std::size_t depth) {
    if (type != pugi::node_element || n == mark || (depth < after.size() && after[depth] == n)) return;
    handler_.End(namespaces_.Element(Name(p, n)));
    namespaces_.Drop(declared_.back());
    declared_.pop_back();
  };
  const auto stopped = [&] { return too_deep_ || HandlerFailed(); };

  // Every node in document order, without recursion: the depth of a tree
  // is the file's to choose.
  XmlNode n = FirstChild(p, document);
  std::size_t depth = 0;  // the elements around n
  while (n) {
    const pugi::xml_node_type type = Type(p, n);
    enter(n, type, depth);
    if (stopped()) return false;
    if (XmlNode child = FirstChild(p, n)) {
      n = child;
      ++depth;
      continue;
    }
    leave(n, type, depth);
    if (stopped()) return false;
    for (;;) {
      if (XmlNode next = NextSibling(p, n)) {
        n = next;
        break;
      }
      n = Parent(p, n);
      if (Type(p, n) == pugi::node_document) return true;
      --depth;
      leave(n, pugi::node_element, depth);
      if (stopped()) return false;
    }
  }
  return true;
}

}  // namespace sheet
