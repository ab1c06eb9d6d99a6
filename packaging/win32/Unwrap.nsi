; The installer of Unwrap's Windows programs: for the current user, without administrator
; rights. scripts/package-win32.sh passes VERSION, SOURCE (the portable folder), ICON, SIZE_KB
; and OUTFILE.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Unwrap"
!define APPLICATION_KEY "Software\Classes\Applications\Unwrap.exe"
!define OPEN_WITH_KEY "Software\Classes\.txt\OpenWithList"
; Tells Explorer that the file associations changed (SHCNE_ASSOCCHANGED).
!define NOTIFY_ASSOCIATIONS "System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'"

Name "Unwrap ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\Unwrap"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Unwrap"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Unwrap ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "the Unwrap developers, MIT licence"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Unwrap"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${SOURCE}/Unwrap.exe"
  File "${SOURCE}/unwrap-cli.exe"
  File "${SOURCE}/README.txt"
  File "${SOURCE}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortCut "$SMPROGRAMS\Unwrap.lnk" "$INSTDIR\Unwrap.exe"
  ; Explorer hands the chosen file to it as the first argument.
  CreateShortCut "$SENDTO\Unwrap.lnk" "$INSTDIR\Unwrap.exe"

  WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "Unwrap"
  WriteRegStr HKCU "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\Unwrap.exe,0"
  WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" ".txt" ""
  WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\Unwrap.exe" "%1"'
  WriteRegStr HKCU "${OPEN_WITH_KEY}\Unwrap.exe" "" ""

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Unwrap"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Unwrap.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "the Unwrap developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  ${NOTIFY_ASSOCIATIONS}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\Unwrap.exe"
  Delete "$INSTDIR\unwrap-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only when empty: whatever the user put there stays; so does the folder of other programs.
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"

  Delete "$SMPROGRAMS\Unwrap.lnk"
  Delete "$SENDTO\Unwrap.lnk"

  DeleteRegKey HKCU "${APPLICATION_KEY}"
  DeleteRegKey HKCU "${OPEN_WITH_KEY}\Unwrap.exe"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The keys above those only when nothing else is in them, as on a system where the installer
  ; made them: other programs' entries stay.
  DeleteRegKey /ifempty HKCU "${OPEN_WITH_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Classes\.txt"
  DeleteRegKey /ifempty HKCU "Software\Classes\Applications"
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
  ${NOTIFY_ASSOCIATIONS}
SectionEnd
