; Tovrel's installer for 64-bit Windows, made by makensis (the windows_installer target).
; It installs the programs and the licence into Program Files\Tovrel, a Start menu entry and the
; .pak association, and an uninstaller that removes exactly that again: the user's options
; (HKEY_CURRENT_USER\software\tarnwell\Tovrel) stay. /S installs and uninstalls silently.
; Defines given by the build:
;   VERSION    the version text (1.0.0), VERSION4 its four numbers (1.0.0.0)
;   COPYRIGHT  the program's copyright line
;   OUTFILE    the installer to write
;   CLI        tovrel-cli.exe   LICENCE  the licence text   ICON  the application icon
;   WINDOW     Tovrel.exe; without it, only the command-line tool is installed
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestSupportedOS all
ManifestDPIAware true
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh

!define PRODUCT "Tovrel"
!define PUBLISHER "Tarnwell Software"
!define PROGID "Tarnwell.Tovrel.pak"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovrel"
; Where the association keeps the handler .pak had before, to give it back on uninstall.
!define PREVIOUS_VALUE "Tovrel.PreviousProgID"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION4}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

; Explorer rereads the associations.
!macro AssociationsChanged
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Tovrel"
  SetOutPath "$INSTDIR"
  File "/oname=tovrel-cli.exe" "${CLI}"
  File "/oname=Licence.txt" "${LICENCE}"
!ifdef WINDOW
  File "/oname=Tovrel.exe" "${WINDOW}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Tovrel.exe"

  ; .pak: the ProgID with its icon and open command; a handler .pak had is kept to give back.
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "PAK archive"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\Tovrel.exe",0'
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\Tovrel.exe" "%1"'
  ReadRegStr $0 HKLM "Software\Classes\.pak" ""
  ${If} $0 != ""
  ${AndIf} $0 != "${PROGID}"
    WriteRegStr HKLM "Software\Classes\.pak" "${PREVIOUS_VALUE}" $0
  ${EndIf}
  WriteRegStr HKLM "Software\Classes\.pak" "" "${PROGID}"
  WriteRegStr HKLM "Software\Classes\.pak\OpenWithProgids" "${PROGID}" ""
  !insertmacro AssociationsChanged
!endif

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
!ifdef WINDOW
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\Tovrel.exe",0'
!endif
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; The association, only where it is still ours.
  ReadRegStr $0 HKLM "Software\Classes\.pak" ""
  ${If} $0 == "${PROGID}"
    ReadRegStr $1 HKLM "Software\Classes\.pak" "${PREVIOUS_VALUE}"
    ${If} $1 != ""
      WriteRegStr HKLM "Software\Classes\.pak" "" $1
    ${Else}
      DeleteRegValue HKLM "Software\Classes\.pak" ""
    ${EndIf}
  ${EndIf}
  DeleteRegValue HKLM "Software\Classes\.pak" "${PREVIOUS_VALUE}"
  DeleteRegValue HKLM "Software\Classes\.pak\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\.pak\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "Software\Classes\.pak"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  !insertmacro AssociationsChanged

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\Tovrel.exe"
  Delete "$INSTDIR\tovrel-cli.exe"
  Delete "$INSTDIR\Licence.txt"
  Delete "$INSTDIR\Uninstall.exe"
  ; The extracted files the program kept beside itself (run with the rights to write there).
  RMDir /r "$INSTDIR\cache"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
