// The program as it is linked and installed: in a normal build it needs neither the shared C++
// runtime nor libm, nor libtinfo at start-up, it links no iostreams nor the locale's facets, its
// debug information stays in the build, and the installed program is stripped of it and of its
// symbol table, with its manual page beside it.

#include <cxxabi.h>
#include <elf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/control/program_process.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::TempDirectory;

// The section names, the needed shared libraries and the symbols (demangled) of a 64-bit ELF
// file.
struct ElfFacts {
  std::vector<std::string> sections;
  std::vector<std::string> needed;
  std::vector<std::string> symbols;
  std::string interpreter;  // the file name of the dynamic loader (PT_INTERP), without its path

  bool HasSection(const std::string& name) const {
    for (const std::string& section : sections) {
      if (section == name) return true;
    }
    return false;
  }
};

// Copies a T out of the bytes, or gives nothing when it would run past the end. Subtracting from
// the size avoids the wrap that offset + sizeof(T) could have with a huge offset from the file. In
// 100 bytes, a 64-byte header fits at offset 36 but not at 37. The memcpy allows for an unaligned
// offset.
template <typename T>
std::optional<T> At(const std::string& bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// Stops at the terminating zero or at the end of the file, whichever comes first; an offset
// outside the file gives an empty string.
std::string CString(const std::string& bytes, std::size_t offset) {
  if (offset >= bytes.size()) return {};
  return std::string(bytes.c_str() + offset,
                     strnlen(bytes.c_str() + offset, bytes.size() - offset));
}

// A C++ symbol's name as the source spells it; any other name as it is.
std::string Demangled(const std::string& name) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (demangled == nullptr) return name;
  std::string text(demangled);
  std::free(demangled);
  return text;
}

std::optional<ElfFacts> ReadElf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto header = At<Elf64_Ehdr>(bytes, 0);
  if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_ident[EI_CLASS] != ELFCLASS64) {
    return std::nullopt;
  }
  ElfFacts facts;
  for (std::size_t i = 0; i < header->e_phnum; ++i) {
    const auto segment = At<Elf64_Phdr>(bytes, header->e_phoff + i * header->e_phentsize);
    if (!segment) return std::nullopt;
    if (segment->p_type != PT_INTERP) continue;
    const std::string loader = CString(bytes, segment->p_offset);
    facts.interpreter = loader.substr(loader.rfind('/') + 1);
  }
  std::vector<Elf64_Shdr> headers;
  for (std::size_t i = 0; i < header->e_shnum; ++i) {
    const auto section = At<Elf64_Shdr>(bytes, header->e_shoff + i * header->e_shentsize);
    if (!section) return std::nullopt;
    headers.push_back(*section);
  }
  if (header->e_shstrndx >= headers.size()) return std::nullopt;
  for (const Elf64_Shdr& section : headers) {
    facts.sections.push_back(
        CString(bytes, headers[header->e_shstrndx].sh_offset + section.sh_name));
    if (section.sh_link >= headers.size()) continue;
    const std::size_t strings = headers[section.sh_link].sh_offset;
    if (section.sh_type == SHT_SYMTAB) {
      for (std::size_t at = 0; at + sizeof(Elf64_Sym) <= section.sh_size; at += sizeof(Elf64_Sym)) {
        const auto symbol = At<Elf64_Sym>(bytes, section.sh_offset + at);
        if (!symbol) return std::nullopt;
        if (symbol->st_name != 0) {
          facts.symbols.push_back(Demangled(CString(bytes, strings + symbol->st_name)));
        }
      }
    }
    if (section.sh_type != SHT_DYNAMIC) continue;
    for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= section.sh_size; at += sizeof(Elf64_Dyn)) {
      const auto entry = At<Elf64_Dyn>(bytes, section.sh_offset + at);
      if (!entry || entry->d_tag == DT_NULL) break;
      if (entry->d_tag == DT_NEEDED)
        facts.needed.push_back(CString(bytes, strings + entry->d_un.d_val));
    }
  }
  return facts;
}

// Matches at the start of the name only, so "libc.so" accepts "libc.so.6" but not "libcrypt.so.1",
// whatever version follows.
bool NeedsLibrary(const ElfFacts& facts, const std::string& prefix) {
  for (const std::string& library : facts.needed) {
    if (library.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

TEST(ReleaseLinkTest, TheProgramNeedsNeitherTheSharedCxxRuntimeNorLibm) {
#if !VANTOREL_LEAN_PROGRAM
  GTEST_SKIP()
      << "this build links the shared runtimes (sanitizers, or VANTOREL_STATIC_RUNTIME off)";
#endif
  const auto facts = ReadElf(VANTOREL_CONFIG_PROGRAM);
  ASSERT_TRUE(facts) << VANTOREL_CONFIG_PROGRAM;
  // An empty list would pass every check in the loop below, so one library known to be needed is
  // looked for first.
  ASSERT_TRUE(NeedsLibrary(*facts, "libc.so"));  // the reading of the table works
  for (const char* library : {"libstdc++.so", "libm.so", "libgcc_s.so"}) {
    EXPECT_FALSE(NeedsLibrary(*facts, library)) << library;
  }
}

// The terminal library is loaded when a dialogue opens the terminal, never at start-up: in every
// build the loader maps no libtinfo for a command, and in a normal build nothing but the C
// library (and the loader itself, which the unwinder of the C++ runtime asks for the frames).
TEST(ReleaseLinkTest, TheProgramNeedsNoTerminalLibraryAtStartUp) {
  const auto facts = ReadElf(VANTOREL_CONFIG_PROGRAM);
  ASSERT_TRUE(facts) << VANTOREL_CONFIG_PROGRAM;
  ASSERT_TRUE(NeedsLibrary(*facts, "libc.so"));  // the reading of the table works
  EXPECT_FALSE(NeedsLibrary(*facts, "libtinfo"));
  EXPECT_FALSE(NeedsLibrary(*facts, "libncurses"));
#if VANTOREL_LEAN_PROGRAM
  ASSERT_NE(facts->interpreter, "");
  for (const std::string& library : facts->needed) {
    EXPECT_TRUE(library.starts_with("libc.so") || library == facts->interpreter) << library;
  }
#endif
}

// What names the iostreams or the facets of a std::locale in a symbol, which a static C++ runtime
// links in nearly whole for any one use of formatted input or output, of a string stream or of
// a file stream.
constexpr const char* streamOrFacetNames[] = {
    "std::ios_base", "std::basic_ios<", "istream<",      "ostream<",    "iostream<", "streambuf<",
    "filebuf<",      "stringbuf<",      "stringstream<", "std::locale", "ctype<",    "codecvt<",
    "num_get<",      "num_put<",        "numpunct<",     "time_get<",   "time_put<", "money_get<",
    "money_put<",    "moneypunct<",     "collate<",      "messages<"};

TEST(ReleaseLinkTest, TheProgramLinksNoIostreamsNorTheFacetsOfALocale) {
  const auto facts = ReadElf(VANTOREL_CONFIG_PROGRAM);
  ASSERT_TRUE(facts) << VANTOREL_CONFIG_PROGRAM;
  bool hasMain = false;  // the reading of the symbol table works
  for (const std::string& symbol : facts->symbols) hasMain = hasMain || symbol == "main";
  ASSERT_TRUE(hasMain) << "no symbol table in " << VANTOREL_CONFIG_PROGRAM;
  std::size_t found = 0;
  std::string some;
  for (const std::string& symbol : facts->symbols) {
    for (const char* name : streamOrFacetNames) {
      if (symbol.find(name) == std::string::npos) continue;
      if (++found <= 5) some += "\n  " + symbol;
      break;
    }
  }
  EXPECT_EQ(found, 0u) << "symbols of the iostreams or of a locale's facets, such as:" << some;
}

TEST(ReleaseLinkTest, TheInstallStripsTheProgramAndTheBuildKeepsItsDebugInformation) {
  const auto built = ReadElf(VANTOREL_CONFIG_PROGRAM);
  ASSERT_TRUE(built);
  if (VANTOREL_DEBUG_INFO) {
    EXPECT_TRUE(built->HasSection(".debug_info"));
  }

  TempDirectory prefix;
  const std::string command = std::string("'") + VANTOREL_CMAKE_COMMAND + "' --install '" +
                              VANTOREL_BINARY_DIR + "' --strip --prefix '" + prefix.path() +
                              "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const auto installed = ReadElf(prefix.PathOf("bin/vantorel-config"));
  ASSERT_TRUE(installed);
  EXPECT_FALSE(installed->HasSection(".debug_info"));
  EXPECT_FALSE(installed->HasSection(".symtab"));
  EXPECT_EQ(installed->needed, built->needed);
  EXPECT_EQ(testing::RunConfigProgram(prefix.path(), {"--version"}).status, 0);
  // Its manual page beside it (tests/package/manual_page_test.sh checks the page itself).
  EXPECT_TRUE(std::ifstream(prefix.PathOf("share/man/man1/vantorel-config.1")).good());
}

}  // namespace
}  // namespace vantorel
