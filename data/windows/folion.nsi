; Folion for one user: no administrator rights asked, everything under the
; user's own folders and registry; the uninstaller takes it all away again,
; and the file type too where it still names this copy of the program. The
; settings, documents, recovery journals and kept versions stay: the
; uninstaller asks nothing about them.
;   makensis -DVERSION=1.10.0 -DDISPLAY_VERSION=1.10 -DICON=<folion.ico>
;            -DSOURCE=<folder with the files> -DOUTFILE=<installer> folion.nsi
; (scripts/windows-package.sh does this)
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Folion"
!define CLASS "Folion.Document"

Name "Folion ${DISPLAY_VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Folion"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Brenmoor Software"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; Offered, not done unasked.
!define MUI_FINISHPAGE_RUN "$INSTDIR\folion.exe"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\uzivatelska-prirucka.html"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Czech"

; The installer's own version resource, as the programs have theirs.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_CZECH} "CompanyName" "Brenmoor Software"
VIAddVersionKey /LANG=${LANG_CZECH} "ProductName" "Folion"
VIAddVersionKey /LANG=${LANG_CZECH} "FileDescription" "Instalace programu Folion"
VIAddVersionKey /LANG=${LANG_CZECH} "FileVersion" "${DISPLAY_VERSION}"
VIAddVersionKey /LANG=${LANG_CZECH} "ProductVersion" "${DISPLAY_VERSION}"
VIAddVersionKey /LANG=${LANG_CZECH} "LegalCopyright" "Copyright © Brenmoor Software"

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${SOURCE}\folion.exe"
  File "${SOURCE}\folion-tool.exe"
  File "${SOURCE}\README.md"
  File "${SOURCE}\uzivatelska-prirucka.html"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Folion.lnk" "$INSTDIR\folion.exe"
  CreateShortCut "$SMPROGRAMS\Folion – uživatelská příručka.lnk" "$INSTDIR\uzivatelska-prirucka.html"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Folion"
  ; As the About box gives it.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${DISPLAY_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Brenmoor Software"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\folion.exe",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, what the installed files take.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Removes the extension's key under a classes root when it names the class
; just removed; another program's association stays.
!macro RemoveOwnExtension ROOT
  ReadRegStr $1 ${ROOT} "Software\Classes\.fld" ""
  StrCmp $1 "${CLASS}" 0 +2
    DeleteRegKey ${ROOT} "Software\Classes\.fld"
!macroend

Section "Uninstall"
  SetShellVarContext current
  ; The file type the program registered, if it is this copy's.
  ReadRegStr $0 HKCU "Software\Classes\${CLASS}\shell\open\command" ""
  StrCmp $0 '"$INSTDIR\folion.exe" "%1"' 0 own_type_done
    DeleteRegKey HKCU "Software\Classes\${CLASS}"
    DeleteRegKey HKLM "Software\Classes\${CLASS}"
    !insertmacro RemoveOwnExtension HKCU
    !insertmacro RemoveOwnExtension HKLM
  own_type_done:
  Delete "$INSTDIR\folion.exe"
  Delete "$INSTDIR\folion-tool.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\uzivatelska-prirucka.html"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Folion.lnk"
  Delete "$SMPROGRAMS\Folion – uživatelská příručka.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
