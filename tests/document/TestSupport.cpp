#include "TestSupport.h"

#if defined(_WIN32)
#include <random>

#include "WindowsApi.h"
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace folion::test {

#if defined(_WIN32)
TempDir::TempDir() {
  std::minstd_rand random(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate =
        std::filesystem::temp_directory_path() / ("folion-test-" + std::to_string(random()));
    // create_directory returns false when the folder already exists, so a name that is taken leads
    // to another random number and never to a shared folder. Other failures throw from here.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no fresh folder in the temporary folder");
}

TempDir::~TempDir() {
  // Windows deletes no file that has the read-only attribute.
  std::error_code ignored;
  // The attributes are cleared in a pass of their own before remove_all. An error while opening
  // the folder yields the end iterator, so the loop is skipped and nothing is thrown from the
  // destructor.
  for (std::filesystem::recursive_directory_iterator entry(path_, ignored), end; entry != end;
       entry.increment(ignored)) {
    const std::wstring name = entry->path().wstring();
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
      ::SetFileAttributesW(name.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  std::filesystem::remove_all(path_, ignored);
}
#else
TempDir::TempDir() {
  // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string
  // that ends in them, and path_ is taken from it only after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "folion-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
#endif

std::string TempDir::operator/(std::string_view name) const {
  // On Windows a path made from a plain string takes it byte by byte, not as
  // UTF-8; going through u8string keeps both directions UTF-8.
  const std::u8string joined = (path_ / PathOf(std::string(name))).u8string();
  return std::string(joined.begin(), joined.end());
}

std::vector<std::string> TempDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    const std::u8string name = entry.path().filename().u8string();
    names.push_back(std::string(name.begin(), name.end()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps: a stream that failed to open stays failed through write.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  // For an empty file this insertion sets the failbit of bytes, which does not matter here: str()
  // still returns the empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The byte is widened as unsigned, since a negative char would break both the range test and
    // the shift. Byte 0xE1 gives digits 14 and 1, so it prints as \xE1. Quotes and backslashes are
    // escaped too, which keeps different texts different in the output.
    if (byte < 0x20 || byte >= 0x7F || c == '\'' || c == '\\') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

std::string Describe(const TAppDocument& document) {
  std::ostringstream out;
  out << "at " << document.CurrentGroup << "," << document.CurrentItem << ":";
  for (std::int32_t g = 0; g < document.Groups.Count(); ++g) {
    const TFLDGroup& group = document.Groups.Get(g);
    out << " [" << Quoted(group.Name) << (group.Expanded ? " open" : " shut") << " tag"
        << int{group.Tag} << " " << Quoted(group.Text) << " " << group.SelStart << "+"
        << group.SelLength;
    for (std::int32_t i = 0; i < group.Items.Count(); ++i) {
      const TFLDItem& item = group.Items.Get(i);
      out << " (" << Quoted(item.Name) << " " << Quoted(item.Text) << " " << item.SelStart << "+"
          << item.SelLength << ")";
    }
    out << "]";
  }
  return out.str();
}

void FillSample(TAppDocument& document) {
  document.Groups.Clear();
  auto first = std::make_unique<TFLDGroup>();
  // The literal is split because a hex escape takes as many hex digits as follow it: written in
  // one piece, the c and e would become part of the escape.
  first->Name =
      "Pr\xE1"
      "ce";  // "Práce" in Windows-1250
  first->Expanded = true;
  first->Tag = 3;
  first->Text = "line one\r\nline two";
  first->SelStart = 4;
  first->SelLength = 3;
  for (int i = 0; i < 3; ++i) {
    auto item = std::make_unique<TFLDItem>();
    item->Name = "page " + std::to_string(i);
    // Page 0 has an empty text, page 1 ten times b and page 2 twenty times c, with selection
    // lengths 0, -1 and -2.
    item->Text = std::string(static_cast<std::size_t>(i) * 10, static_cast<char>('a' + i));
    item->SelStart = i;
    item->SelLength = -i;
    first->Items.Add(std::move(item));
  }
  auto second = std::make_unique<TFLDGroup>();
  second->Name = "";
  second->Tag = 255;
  // The explicit length keeps all three bytes; without it the string would end at the leading zero
  // byte and be empty.
  second->Text = std::string("\0\x01\xFF", 3);
  second->SelStart = -7;
  second->SelLength = 2147483647;
  auto third = std::make_unique<TFLDGroup>();
  third->Name = "last";
  auto only = std::make_unique<TFLDItem>();
  only->Text = "x";
  third->Items.Add(std::move(only));
  document.Groups.Add(std::move(first));
  document.Groups.Add(std::move(second));
  document.Groups.Add(std::move(third));
  document.CurrentGroup = 0;
  document.CurrentItem = 2;
}

#if !defined(_WIN32)
std::string RunInChild(const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  // The child sends its result, or the text of an exception, through the pipe and leaves by _exit,
  // so it neither runs the exit handlers nor flushes the stdio buffers it inherited from the test
  // process.
  if (child == 0) {
    ::close(channel[0]);
    std::string result;
    try {
      result = body();
    } catch (const std::exception& error) {
      result = std::string("unexpected: ") + error.what();
    }
    const char* data = result.data();
    std::size_t left = result.size();
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (left > 0) {
      const ssize_t put = ::write(channel[1], data, left);
      if (put <= 0) break;
      data += put;
      left -= static_cast<std::size_t>(put);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string result;
  char chunk[4096];
  // Reading ends at end of file, which arrives once no write end is open; that is why the parent
  // closed its own first. It also has to come before waitpid: a child with more output than the
  // pipe holds would block in write while the parent waited for it.
  for (;;) {
    const ssize_t got = ::read(channel[0], chunk, sizeof chunk);
    if (got <= 0) break;
    result.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return result;
}
#endif

std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "no exception";
}

#if !defined(_WIN32)
bool RunningAsRoot() { return ::geteuid() == 0; }

int OpenDescriptorCount() {
  int count = 0;
  // The iterator holds a descriptor of its own while it lists the folder, and that one is counted
  // as well, equally in each call.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

namespace {

bool SetImmutable(const std::string& path, bool on) {
  // Read access is enough for the ioctl calls, and an immutable file cannot be opened for writing,
  // even by root, when the flag is to be cleared.
  const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) return false;
  int flags = 0;
  bool done = ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // The present flags are read first so that just this one bit changes.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(handle);
  return done;
}

}  // namespace
#endif

bool MakeReadOnly(const std::string& path) {
#if defined(_WIN32)
  const std::wstring wide = PathOf(path).wstring();
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         ::SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_READONLY) != 0;
#else
  return ::chmod(path.c_str(), 0444) == 0;
#endif
}

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path) {
  // The mode has to be changed before the immutable flag is set, since chmod fails on an immutable
  // file.
  if (!MakeReadOnly(path)) throw std::runtime_error("cannot make " + path + " read-only");
#if defined(_WIN32)
  // The attribute binds administrators too.
  unwritable_ = true;
#else
  if (RunningAsRoot()) immutable_ = SetImmutable(path, true);
  // Opening for writing shows what the process may really do: root on a file system without the
  // flag gets a descriptor, and Unwritable is then false. Without O_TRUNC the probe leaves the
  // contents alone.
  const int probe = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  unwritable_ = probe < 0;
  if (probe >= 0) ::close(probe);
#endif
}

ReadOnlyFile::~ReadOnlyFile() {
#if !defined(_WIN32)
  // An immutable file could not be removed with its folder.
  if (immutable_) SetImmutable(path_, false);
#endif
}

std::string LoadedFrom(const char* fileName, const std::string& bytes) {
  TempDir dir;
  const std::string path = dir / fileName;
  WriteFile(path, bytes);
  TAppDocument document;
  document.SetFileName(path);
  try {
    document.Load();
  } catch (const std::exception& error) {
    std::string message = error.what();
    // The folder's name is random, so a test can compare the message only with the path replaced.
    if (const auto at = message.find(path); at != std::string::npos)
      message.replace(at, path.size(), "{}");
    return message;
  }
  return Describe(document);
}

std::string SavedAs(const char* fileName, TAppDocument& document) {
  TempDir dir;
  const std::string path = dir / fileName;
  document.SetFileName(path);
  document.Save();
  // The bytes are read before dir is destroyed. The document keeps the file name set above, which
  // points into the removed folder.
  return ReadFile(path);
}

}  // namespace folion::test
