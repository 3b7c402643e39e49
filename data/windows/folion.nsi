; Folion for one user: no administrator rights asked, everything under the
; user's own folders and registry; the uninstaller takes it all away again,
; and the file type too where it still names this copy of the program. The
; settings stay, as a new install would want them.
;   makensis -DVERSION=1.10.0 -DSOURCE=<folder with the files> -DOUTFILE=<installer> folion.nsi
; (scripts/windows-package.sh does this)
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Folion"

Name "Folion ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Folion"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${SOURCE}\folion.exe"
  File "${SOURCE}\folion-tool.exe"
  File "${SOURCE}\README.md"
  File "${SOURCE}\uzivatelska-prirucka.md"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Folion.lnk" "$INSTDIR\folion.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Folion"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Brenmoor Software"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\folion.exe",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  ; The file type the program registered, if it is this copy's.
  ReadRegStr $0 HKCU "Software\Classes\Folion.Document\shell\open\command" ""
  StrCmp $0 '"$INSTDIR\folion.exe" "%1"' 0 +3
    DeleteRegKey HKCU "Software\Classes\Folion.Document"
    DeleteRegKey HKLM "Software\Classes\Folion.Document"
  Delete "$INSTDIR\folion.exe"
  Delete "$INSTDIR\folion-tool.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\uzivatelska-prirucka.md"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Folion.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
