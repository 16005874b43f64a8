/*
 * Exercises the registry through both the Windows-style handle calls and the simpler helpers that
 * take a tree and a path, and checks that the two see the same data. Each tree lives in one text
 * file, machine.reg or user.reg, in the fixture's folder. Tests therefore also read, damage or
 * replace those files directly and watch how the next call reacts. Two of them fork, to check that
 * processes sharing a file see each other's changes and lose none.
 */
#include "platform/registry/registry.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>

#include "platform/base/debug.h"
#include "platform/base/file.h"
#include "platform/registry/registry_tree.h"
#include "tests/platform/registry/registry_fixture.h"

using namespace plat::registry;

namespace {

class RegistryTest : public TempFolderTest {
 protected:
  std::string MachineFile() const { return dir_ + "machine.reg"; }
};

// Relative to HKEY_CLASSES_ROOT; in the machine tree the same key lies under SOFTWARE\Classes.
const char kClassKey[] = "CLSID\\{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3}\\InprocServer32";

TEST_F(RegistryTest, ValuesWrittenThroughClassesRootReadBackThroughMachineInAnyCase) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, kClassKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  const char path[] = "/opt/vorn/libvornmonitor.so";
  // strlen leaves the terminator out, yet the size reported by the query below is one more:
  // readers get a terminated string either way.
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), strlen(path)), ERROR_SUCCESS);
  DWORD apartment = 7;
  ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&apartment), 4), ERROR_SUCCESS);
  // A REG_DWORD must be 4 bytes long; 2 bytes are refused and nothing is stored under "Bad".
  EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_DWORD, reinterpret_cast<BYTE*>(&apartment), 2), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A closed handle is recognized as such and reported as an error.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\CLASSES\\clsid\\{b19147a0-c2fd-4b1f-bd20-3a3e1abc4fc3}\\INPROCSERVER32",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // An empty name and a null name both mean the key's default value. A null data pointer asks for
  // the type and size alone.
  ASSERT_EQ(RegQueryValueExA(key, "", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, strlen(path) + 1);
  char small[8] = "xxxxxxx";
  size = sizeof small;
  // The text needs 28 bytes and the buffer has 8. The call then reports the size needed and leaves
  // the buffer as it was, with no partial copy.
  EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, strlen(path) + 1);
  EXPECT_STREQ(small, "xxxxxxx");
  char exact[sizeof path];
  size = sizeof exact;
  ASSERT_EQ(RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(exact), &size), ERROR_SUCCESS);
  EXPECT_STREQ(exact, path);
  DWORD count = 0;
  size = sizeof count;
  ASSERT_EQ(RegQueryValueExA(key, "COUNT", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // Opened for reading only: changes are refused.
  EXPECT_EQ(RegSetValueExA(key, "X", 0, REG_DWORD, reinterpret_cast<BYTE*>(&count), 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(key, "Count"), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExA(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(sub, nullptr);
  RegCloseKey(key);

  // Classes are kept in the machine tree alone, so the user tree has no such key. The failed open
  // must also clear key, which still holds the closed handle.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Classes", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(GetString(Tree::LocalMachine, std::string("SOFTWARE\\Classes\\") + kClassKey, ""), path);
  EXPECT_EQ(GetDword(Tree::LocalMachine, std::string("Software\\Classes\\") + kClassKey, "count"), 7u);
  // The default value is text, and reading it as a number gives no result rather than a converted
  // one.
  EXPECT_EQ(GetDword(Tree::LocalMachine, std::string("Software\\Classes\\") + kClassKey, ""), std::nullopt);

  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, kClassKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeletingAndEnumeratingKeys) {
  // Missing parents are made on the way: "Root\\A\\deep" creates Root\A as well. The keys are made
  // out of order so that the sorted listing below proves something.
  for (const char* k : {"Root\\b", "Root\\A\\deep", "Root\\c"}) ASSERT_EQ(CreateKey(Tree::CurrentUser, k), ERROR_SUCCESS);
  ASSERT_EQ(SetString(Tree::CurrentUser, "Root", "zeta", "1"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(Tree::CurrentUser, "Root", "Alpha", 2), ERROR_SUCCESS);
  HKEY root = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Root", 0, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);

  std::vector<std::string> names;
  char name[16];
  for (DWORD i = 0;; ++i) {
    // Goes in as the buffer's capacity and comes out as the name's length without terminator, so
    // it must be set again for every call.
    DWORD chars = sizeof name;
    LONG rc = RegEnumKeyExA(root, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(chars, strlen(name));
    names.push_back(name);
  }
  // Sorted without regard to case.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));
  DWORD tiny = 1;
  // Even "A" needs two characters, one for the terminator.
  EXPECT_EQ(RegEnumKeyExA(root, 0, name, &tiny, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  DWORD chars = sizeof name, type = 0, number = 0, size = sizeof number;
  // Alpha comes first although zeta was written before it: values are listed in name order too.
  ASSERT_EQ(RegEnumValueA(root, 0, name, &chars, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "Alpha");
  EXPECT_EQ(number, 2u);
  chars = sizeof name;
  EXPECT_EQ(RegEnumValueA(root, 2, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  EXPECT_EQ(RegDeleteKeyA(root, "a"), ERROR_ACCESS_DENIED);  // still has a subkey
  EXPECT_EQ(RegDeleteKeyA(root, "a\\DEEP"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(root, "a\\deep"), ERROR_FILE_NOT_FOUND);
  // An empty subkey means the key itself, and a tree's root cannot be deleted.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegDeleteTreeA(root, "A"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTreeA(root, nullptr), ERROR_SUCCESS);  // empties the key, keeps it
  EXPECT_EQ(KeyExists(Tree::CurrentUser, "Root"), ERROR_SUCCESS);
  ASSERT_EQ(ListSubkeys(Tree::CurrentUser, "Root", &names), ERROR_SUCCESS);
  EXPECT_TRUE(names.empty());
  ASSERT_EQ(ListValues(Tree::CurrentUser, "Root", &names), ERROR_SUCCESS);
  EXPECT_TRUE(names.empty());
  ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "root"), ERROR_SUCCESS);
  // The open handle outlives its key without harm.
  EXPECT_EQ(RegSetValueExA(root, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 1), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExA(root, "zeta", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(KeyExists(Tree::CurrentUser, "Root"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(root);
  // An address that was never handed out as a key must be turned down, not used as one.
  EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(&names), "x", nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, FileFormatKeepsAwkwardNamesAndBytes) {
  // The path holds a space, a percent sign and bytes above 0x7F, each of which must survive in the
  // file's key lines.
  const std::string path = "Keys\\with space\\per%cent\\\xED\x95\x9C";
  // Tabs separate fields, newlines end lines and % starts an escape in the file, so all three must
  // be escaped. The literal "%41" must come back as those three characters, not as "A".
  ASSERT_EQ(SetString(Tree::LocalMachine, path, "tab\there", "line\nbreak\r%41\\"), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(Tree::LocalMachine, path, "", Value{REG_SZ, ""}), ERROR_SUCCESS);
  // The explicit length keeps the zero byte; a plain literal would end there.
  ASSERT_EQ(SetValue(Tree::LocalMachine, path, "blob", Value{REG_BINARY, std::string("\0\x01\xFF", 3)}), ERROR_SUCCESS);
  ASSERT_EQ(SetValue(Tree::LocalMachine, path, "multi", Value{REG_MULTI_SZ, std::string("a\0b\0\0", 5)}),
            ERROR_SUCCESS);

  // Parses the bytes on disk afresh, so the checks below do not depend on what the registry holds
  // in memory.
  auto reparsed = RegistryTree::Parse(Slurp(MachineFile()));
  ASSERT_TRUE(reparsed.has_value());
  EXPECT_EQ(reparsed->Serialize(), Slurp(MachineFile()));
  KeyNode* node = reparsed->Find(SplitKeyPath(path));
  ASSERT_NE(node, nullptr);
  // Lookup in the parsed tree ignores case, as in the calls above.
  EXPECT_EQ(node->values.at("TAB\tHERE").data, "line\nbreak\r%41\\");
  EXPECT_EQ(node->values.at("").type, REG_SZ);
  EXPECT_EQ(node->values.at("blob").data, std::string("\0\x01\xFF", 3));
  EXPECT_EQ(node->values.at("multi").type, REG_MULTI_SZ);
  // Both closing terminators of the list are part of the data: a, null, b, null, null.
  EXPECT_EQ(node->values.at("multi").data.size(), 5u);
}

TEST_F(RegistryTest, ChangesByAnotherProcessAreSeenAndUnchangedWritesLeaveTheFile) {
  ASSERT_EQ(SetString(Tree::LocalMachine, "Shared", "owner", "parent"), ERROR_SUCCESS);
  // Reads once before the fork, so the parent has already seen the old value when the child
  // changes it.
  EXPECT_EQ(GetString(Tree::LocalMachine, "Shared", "owner"), "parent");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit status, since a failed expectation there would not reach
  // the parent. _exit keeps it from running on into TearDown, which would delete the folder the
  // parent still uses.
  if (child == 0) {
    bool ok = SetString(Tree::LocalMachine, "Shared", "owner", "child") == ERROR_SUCCESS &&
              CreateKey(Tree::LocalMachine, "Shared\\Added") == ERROR_SUCCESS;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(GetString(Tree::LocalMachine, "Shared", "owner"), "child");
  EXPECT_EQ(KeyExists(Tree::LocalMachine, "Shared\\added"), ERROR_SUCCESS);

  struct stat before, after;
  ASSERT_EQ(stat(MachineFile().c_str(), &before), 0);
  // Starts as true so that the false below can only come from the call.
  bool created = true;
  EXPECT_EQ(CreateKey(Tree::LocalMachine, "Shared\\Added", &created), ERROR_SUCCESS);
  EXPECT_FALSE(created);
  EXPECT_EQ(SetString(Tree::LocalMachine, "Shared", "owner", "child"), ERROR_SUCCESS);
  ASSERT_EQ(stat(MachineFile().c_str(), &after), 0);
  // A save replaces the file with a new one, which would show as a changed inode number.
  EXPECT_EQ(before.st_ino, after.st_ino);
  // Temporary files used for saving must be gone once the calls return.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(RegistryTest, WritersInSeveralProcessesLoseNoChange) {
  // The processes write different names, so the right result is all of them: 3 * 20 = 60. If two
  // writers loaded the same old tree and saved in turn, the later save would drop the other's
  // value and the count would fall short.
  constexpr int kProcesses = 3, kWrites = 20;
  pid_t children[kProcesses];
  for (int p = 0; p < kProcesses; ++p) {
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      bool ok = true;
      for (int i = 0; i < kWrites; ++i) {
        ok = ok && SetDword(Tree::CurrentUser, "Counters", "p" + std::to_string(p) + "-" + std::to_string(i), i) ==
                       ERROR_SUCCESS;
      }
      _exit(ok ? 0 : 1);
    }
  }
  // Waiting starts after the last fork, so the children can run at the same time.
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  std::vector<std::string> names;
  ASSERT_EQ(ListValues(Tree::CurrentUser, "Counters", &names), ERROR_SUCCESS);
  EXPECT_EQ(names.size(), size_t(kProcesses * kWrites));
}

TEST_F(RegistryTest, CorruptOrUnreadableTreeFailsEveryCallAndIsNeverRewritten) {
  // A smallest useful file: the header, the root key with an empty path, key A, one text value and
  // the end line. The cases below cut or extend it by bytes, so its length and line count matter.
  const std::string good = "VORNREG\t1\nkey\t\nkey\tA\nsz\tv\tx\nend\n";
  struct Case {
    const char* what;
    std::string content;
    const char* reason;  // what TreeProblem names after the file
  };
  const Case cases[] = {
      {"garbage", "\x7f" "ELF not a registry", "line 1: no newline at its end"},
      {"cut short", good.substr(0, good.size() - 4), "line 4: no end line"},
      {"no final newline", good.substr(0, good.size() - 1), "line 5: no newline at its end"},
      {"bad escape", "VORNREG\t1\nkey\tA%4\nend\n", "line 2: a key path with a bad escape"},
      {"value before any key", "VORNREG\t1\nsz\tv\tx\nend\n", "line 2: a value before any key"},
      {"bad dword", "VORNREG\t1\nkey\tA\ndword\tn\t1234567890\nend\n", "line 3: a number value"},
      {"text after end", good + "key\tB\n", "line 6: text after the end line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round replaces the file under a running registry, so the new content must be noticed
    // without a restart.
    Put(MachineFile(), c.content);
    plat::DebugCapture capture;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "A", 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT);
    // The classes root is part of the machine tree and fails along with it.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(SetString(Tree::LocalMachine, "A", "v", "y"), ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(DeleteKey(Tree::LocalMachine, "A", Subkeys::DeleteToo), ERROR_REGISTRY_CORRUPT);
    // A file that cannot be parsed must stay byte for byte as it was, so that its contents can
    // still be recovered by hand.
    EXPECT_EQ(Slurp(MachineFile()), c.content);
    EXPECT_EQ(capture.Texts().size(), 1u);  // said once, not at every call
    // The reason names the file and where it goes wrong, for the host to show.
    const std::string problem = TreeProblem(Tree::LocalMachine);
    EXPECT_NE(problem.find(MachineFile()), std::string::npos) << problem;
    EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    EXPECT_NE(problem.find("left as it is"), std::string::npos) << problem;
    EXPECT_EQ(Slurp(MachineFile()), c.content);
    // The other tree is unaffected.
    EXPECT_EQ(SetString(Tree::CurrentUser, "U", "v", c.what), ERROR_SUCCESS);
    EXPECT_EQ(TreeProblem(Tree::CurrentUser), "");
  }
  // Mended on disk, the tree works again.
  Put(MachineFile(), good);
  // The failure is not remembered past the bad content: once the file parses, reads work and the
  // problem text is empty again.
  EXPECT_EQ(GetString(Tree::LocalMachine, "a", "V"), "x");
  EXPECT_EQ(TreeProblem(Tree::LocalMachine), "");

  std::filesystem::remove(MachineFile());
  std::filesystem::create_directory(MachineFile());
  // A directory in the file's place cannot be read at all, which is reported apart from corrupt
  // content. The write gives the same read error, and the directory stays.
  EXPECT_EQ(KeyExists(Tree::LocalMachine, "A"), ERROR_CANTREAD);
  EXPECT_EQ(SetString(Tree::LocalMachine, "A", "v", "y"), ERROR_CANTREAD);
  EXPECT_TRUE(std::filesystem::is_directory(MachineFile()));
  EXPECT_EQ(TreeProblem(Tree::LocalMachine), "registry file " + MachineFile() + " cannot be read: Is a directory");
}

// A file of no bytes (made, then never written) holds no keys: it reads as
// an empty tree and takes the first write.
TEST_F(RegistryTest, EmptyFileIsAnEmptyTree) {
  // Zero bytes differ from the damaged files above: there is no header to check, and no problem is
  // reported.
  Put(MachineFile(), "");
  std::vector<std::string> names;
  EXPECT_EQ(ListSubkeys(Tree::LocalMachine, "", &names), ERROR_SUCCESS);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(KeyExists(Tree::LocalMachine, "A"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(TreeProblem(Tree::LocalMachine), "");
  ASSERT_EQ(SetString(Tree::LocalMachine, "A", "v", "y"), ERROR_SUCCESS);
  EXPECT_EQ(GetString(Tree::LocalMachine, "A", "v"), "y");
  // The first write produces a complete file, with header, root key and end line.
  EXPECT_EQ(Slurp(MachineFile()), "VORNREG\t1\nkey\t\nkey\tA\nsz\tv\ty\nend\n");
}

// Relies on how the temporary file is named: in process 1234 it is machine.reg.tmp.1234. If that
// scheme changes, the directory no longer blocks anything and the write succeeds.
TEST_F(RegistryTest, FailedWriteKeepsTheOldFileAndTheOldValues) {
  ASSERT_EQ(SetString(Tree::LocalMachine, "K", "v", "old"), ERROR_SUCCESS);
  const std::string before = Slurp(MachineFile());
  // Block the temporary file's name so the write cannot happen.
  std::filesystem::create_directory(MachineFile() + ".tmp." + std::to_string(getpid()));
  EXPECT_EQ(SetString(Tree::LocalMachine, "K", "v", "new"), ERROR_CANTWRITE);
  EXPECT_EQ(Slurp(MachineFile()), before);
  // The new value must not linger in memory when it did not reach the disk.
  EXPECT_EQ(GetString(Tree::LocalMachine, "K", "v"), "old");
}

TEST_F(RegistryTest, FolderComesFromTheSetting) {
  EXPECT_EQ(RegistryDirectory(), dir_);
  // Has no closing slash, which RegistryDirectory adds; dir_ already ends in one and gets no
  // second. It lies inside dir_, so TearDown removes it too.
  const std::string other = dir_ + "nested/deeper";
  setenv("VORN_REGISTRY_DIR", other.c_str(), 1);
  EXPECT_EQ(RegistryDirectory(), other + "/");
  // Neither nested folder exists yet, so the first write has to create both.
  ASSERT_EQ(SetDword(Tree::CurrentUser, "K", "n", 5), ERROR_SUCCESS);
  EXPECT_TRUE(std::filesystem::exists(other + "/user.reg"));
  unsetenv("VORN_REGISTRY_DIR");
  // Without the setting the folder falls back to the user's configuration directory. Only the name
  // is compared; nothing is written there.
  EXPECT_EQ(RegistryDirectory(), plat::UserConfigDirectory() + "vornmonitor/registry/");
}

}  // namespace
