/*
 * Checks that a file name splits into name and folder at the last separator, whether slash or
 * backslash, without losing a character, and that the folder then takes the form the dialogs use.
 */
#include <gtest/gtest.h>

#include "FileNameParts.h"

namespace folion {
namespace {

struct TPartsCase {
  const char* Name;
  const char* FileName;
  const char* NamePart;
  const char* FolderPart;
  const char* DialogFolder;  // the folder as the dialogs hold it
};

const TPartsCase kPartsCases[] = {
    {"windows path", "C:\\Notes\\plan.fld", "plan.fld", "C:\\Notes\\", "C:\\Notes"},
    {"windows drive root", "C:\\plan.fld", "plan.fld", "C:\\", "C:\\"},
    {"drive without folder", "C:plan.fld", "plan.fld", "C:", "C:"},
    {"linux path", "/home/eva/Poznámky/plán.fld", "plán.fld", "/home/eva/Poznámky/",
     "/home/eva/Poznámky"},
    {"linux root", "/plan.fld", "plan.fld", "/", "/"},
    {"bare name", "(beze jména)", "(beze jména)", "", ""},
    {"mixed separators", "C:\\Notes/sub\\a.tsd", "a.tsd", "C:\\Notes/sub\\", "C:\\Notes/sub"},
    {"dot in folder", "/data/v1.2/notes", "notes", "/data/v1.2/", "/data/v1.2"},
    {"ends in separator", "/data/", "", "/data/", "/data"},
};

TEST(FileNameParts, NameAndFolderAsTheDialogsUseThem) {
  for (const TPartsCase& c : kPartsCases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(NamePart(c.FileName), c.NamePart);
    EXPECT_EQ(FolderPart(c.FileName), c.FolderPart);
    // The closing separator goes, "C:\Notes\" becoming "C:\Notes", except at a root: "C:\" and "/"
    // keep it, since "C:" means the current folder of that drive and an empty string no folder at
    // all.
    EXPECT_EQ(DialogFolder(FolderPart(c.FileName)), c.DialogFolder);
    // Folder and name put together give the path back.
    EXPECT_EQ(FolderPart(c.FileName) + NamePart(c.FileName), c.FileName);
  }
}

}  // namespace
}  // namespace folion
