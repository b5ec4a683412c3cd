; The Windows installer: both programs, the sample images, character and
; spells file, a Start menu entry that starts the window on the samples,
; "Open With" for BMP, PNG, GIF and .aseprite files, and an uninstaller in
; the system's list of programs that will not run while the window is open.
; makensis gets KESTRIN_STAGE (the folder holding what is installed) and
; KESTRIN_OUT (the installer's file) from CMake. /S installs silently.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "x64.nsh"

!define NAME "Kestrin Spell Effect Preview"
!define VERSION "1.0.0.0"
!define KEY "KestrinSpellEffectPreview"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY}"

Name "${NAME}"
OutFile "${KESTRIN_OUT}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "Software\${KEY}" "InstallDir"
RequestExecutionLevel admin
BrandingText "${NAME} ${VERSION}"
Icon "${KESTRIN_ICON}"
UninstallIcon "${KESTRIN_ICON}"

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "FileDescription" "${NAME} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Kestrin"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; For every user of the machine: its 64-bit registry, the shared Start menu.
Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

; The file types "Open With" offers the window for.
!macro ForEachType Macro
    !insertmacro ${Macro} ".bmp"
    !insertmacro ${Macro} ".png"
    !insertmacro ${Macro} ".gif"
    !insertmacro ${Macro} ".aseprite"
    !insertmacro ${Macro} ".ase"
!macroend

!macro OfferOpenWith Type
    WriteRegStr HKLM "Software\Classes\Applications\Project1.exe\SupportedTypes" "${Type}" ""
    WriteRegStr HKLM "Software\Classes\${Type}\OpenWithList\Project1.exe" "" ""
!macroend

; Takes our entry away, and the keys it alone made: a key is deleted only
; when it holds no value and no key (SHDeleteEmptyKey), so a type another
; program describes keeps its key.
!macro WithdrawOpenWith Type
    DeleteRegKey HKLM "Software\Classes\${Type}\OpenWithList\Project1.exe"
    System::Call 'shlwapi::SHDeleteEmptyKeyW(p 0x80000002, w "Software\Classes\${Type}\OpenWithList")'
    System::Call 'shlwapi::SHDeleteEmptyKeyW(p 0x80000002, w "Software\Classes\${Type}")'
!macroend

; The window holds its program and its folder while it runs: the uninstaller
; asks for it to be closed (silently, it ends with nothing removed).
Function un.onInit
    SetRegView 64
    SetShellVarContext all
    running:
    FindWindow $0 "KestrinForm"
    StrCmp $0 0 closed
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${NAME} is running. Close its window, then choose Retry." \
        /SD IDCANCEL IDRETRY running
    SetErrorLevel 2
    Quit
    closed:
FunctionEnd

Section "Install"
    SetOutPath "$INSTDIR"
    File "${KESTRIN_STAGE}/Project1.exe"
    File "${KESTRIN_STAGE}/Project1.com"
    File "${KESTRIN_STAGE}/spell-frames.exe"
    File "${KESTRIN_STAGE}/player.bmp"
    File "${KESTRIN_STAGE}/tile.bmp"
    File "${KESTRIN_STAGE}/walker.png"
    File "${KESTRIN_STAGE}/walker.json"
    File "${KESTRIN_STAGE}/README.txt"
    SetOutPath "$INSTDIR\examples"
    File "${KESTRIN_STAGE}/examples/spells.toml"

    ; Started in the install folder, the window reads the sample images there.
    SetOutPath "$INSTDIR"
    CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\Project1.exe" "" "$INSTDIR\Project1.exe" 0

    ; "Open With" for the sprite's types: the file as the sprite, on the sample floor.
    WriteRegStr HKLM "Software\Classes\Applications\Project1.exe" "FriendlyAppName" "${NAME}"
    WriteRegStr HKLM "Software\Classes\Applications\Project1.exe\DefaultIcon" "" "$INSTDIR\Project1.exe,0"
    WriteRegStr HKLM "Software\Classes\Applications\Project1.exe\shell\open\command" "" '"$INSTDIR\Project1.exe" "%1" "$INSTDIR\tile.bmp"'
    !insertmacro ForEachType OfferOpenWith

    WriteRegStr HKLM "Software\${KEY}" "InstallDir" "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Project1.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Kestrin"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\${NAME}.lnk"
    DeleteRegKey HKLM "Software\Classes\Applications\Project1.exe"
    !insertmacro ForEachType WithdrawOpenWith
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\${KEY}"
    Delete "$INSTDIR\Project1.exe"
    Delete "$INSTDIR\Project1.com"
    Delete "$INSTDIR\spell-frames.exe"
    Delete "$INSTDIR\player.bmp"
    Delete "$INSTDIR\tile.bmp"
    Delete "$INSTDIR\walker.png"
    Delete "$INSTDIR\walker.json"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\examples\spells.toml"
    RMDir "$INSTDIR\examples"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
SectionEnd
