; The Windows installer: per user, without administrator rights, into
; %LOCALAPPDATA%\Programs\Marvolt, with a Start-menu entry and an uninstaller.
; makensis -DVERSION=<x.y> -DSTAGE=<folder with marvolt.exe and its DLLs>
;          -DOUTFILE=<installer.exe> marvolt.nsi
; A 64-bit installer for the 64-bit program (and for 64-bit-only Wine).
Target amd64-unicode
!include "MUI2.nsh"

Name "Marvolt ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Marvolt"
InstallDirRegKey HKCU "Software\Marvolt" "InstallDir"
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Marvolt"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Marvolt"
  CreateShortcut "$SMPROGRAMS\Marvolt\Marvolt.lnk" "$INSTDIR\marvolt.exe"
  WriteRegStr HKCU "Software\Marvolt" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Marvolt"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Marvolt developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\marvolt.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there goes (the list is made with the stage),
; so a folder chosen by hand keeps the user's other files.
Section "Uninstall"
  SetShellVarContext current
  !include "${STAGE}.uninstall.nsh"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Marvolt\Marvolt.lnk"
  RMDir "$SMPROGRAMS\Marvolt"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegValue HKCU "Software\Marvolt" "InstallDir"
  DeleteRegKey /ifempty HKCU "Software\Marvolt"
SectionEnd
