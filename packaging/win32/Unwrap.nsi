; The installer of Unwrap's Windows programs: for the current user, without administrator
; rights. scripts/package-win32.sh passes VERSION, SOURCE (the portable folder), ICON, SIZE_KB
; and OUTFILE.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Unwrap"
!define APPLICATION_KEY "Software\Classes\Applications\Unwrap.exe"
!define OPEN_WITH_KEY "Software\Classes\.txt\OpenWithList"
; Tells Explorer that the file associations changed (SHCNE_ASSOCCHANGED).
!define NOTIFY_ASSOCIATIONS "System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'"
; What an install made, beside the files it names: each file and shortcut with its size and
; last write time as the install left it. An install replaces, and the uninstaller removes,
; only a file that is still as its record says; the user's own files of the same names stay.
!define RECORD "Uninstall.ini"
!define RECORD_MARK "Unwrap's installer"
!define FOREIGN_MESSAGE '"$INSTDIR" already holds "$0", which Unwrap did not put there.$\r$\n$\r$\nUnwrap never replaces a file of yours: choose a new or empty folder, or the folder of an earlier Unwrap install.'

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

Page directory "" "" DirectoryLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Pops a path, pushes its stamp: "SIZE HIGH LOW" of its size and last write time; "" when
; nothing of that name is there; "?" when it cannot be read (a folder, a locked file).
!macro STAMP_FUNCTION UN
Function ${UN}Stamp
  Exch $0
  Push $1
  Push $2
  Push $3
  ${If} ${FileExists} $0
    ClearErrors
    FileOpen $1 $0 r
    ${If} ${Errors}
      StrCpy $0 "?"
    ${Else}
      FileSeek $1 0 END $2
      FileClose $1
      GetFileTime $0 $1 $3
      StrCpy $0 "$2 $1 $3"
    ${EndIf}
  ${Else}
    StrCpy $0 ""
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro STAMP_FUNCTION ""
!insertmacro STAMP_FUNCTION "un."

; $0 := the record's entry for KEY, and $1 := the stamp of PATH now.
!macro READ_STAMPS UN KEY PATH
  ReadINIStr $0 "$INSTDIR\${RECORD}" Files "${KEY}"
  Push "${PATH}"
  Call ${UN}Stamp
  Pop $1
!macroend

!macro RECORD KEY PATH
  Push "${PATH}"
  Call Stamp
  Pop $0
  WriteINIStr "$INSTDIR\${RECORD}" Files "${KEY}" $0
!macroend

; Sets $0 to NAME when NAME is in $INSTDIR but not as the record there says.
!macro FOREIGN_IF_NOT_RECORDED NAME
  ${If} $0 == ""
    !insertmacro READ_STAMPS "" "${NAME}" "$INSTDIR\${NAME}"
    ${If} $1 == ""
    ${OrIf} $1 == $0
      StrCpy $0 ""
    ${Else}
      StrCpy $0 "${NAME}"
    ${EndIf}
  ${EndIf}
!macroend

; $0 := the first file of $INSTDIR that the install would replace although no Unwrap install
; left it there as it is now; "" when there is none.
Function ForeignFile
  Push $1
  StrCpy $0 ""
  ${If} ${FileExists} "$INSTDIR\${RECORD}"
    ReadINIStr $1 "$INSTDIR\${RECORD}" Unwrap Made
    ${If} $1 != "${RECORD_MARK}"
      StrCpy $0 "${RECORD}"
    ${EndIf}
  ${Else}
    ; An install from before the record: the folder that the system knows as Unwrap's, with
    ; its uninstaller. Its files are taken as its own.
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 == $INSTDIR
    ${AndIf} ${FileExists} "$INSTDIR\Uninstall.exe"
      Pop $1
      Return
    ${EndIf}
  ${EndIf}
  !insertmacro FOREIGN_IF_NOT_RECORDED Unwrap.exe
  !insertmacro FOREIGN_IF_NOT_RECORDED unwrap-cli.exe
  !insertmacro FOREIGN_IF_NOT_RECORDED README.txt
  !insertmacro FOREIGN_IF_NOT_RECORDED LICENSE.txt
  !insertmacro FOREIGN_IF_NOT_RECORDED Uninstall.exe
  Pop $1
FunctionEnd

; The directory page lets go of a folder only when the install would replace nothing of the
; user's.
Function DirectoryLeave
  Call ForeignFile
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION '${FOREIGN_MESSAGE}'
    Abort
  ${EndIf}
FunctionEnd

!macro INSTALL_FILE NAME
  File "${SOURCE}/${NAME}"
  !insertmacro RECORD "${NAME}" "$INSTDIR\${NAME}"
!macroend

; A shortcut of that name that no Unwrap install made, here or at the place the system knows,
; stays the user's.
!macro SHORTCUT LINK
  !insertmacro READ_STAMPS "" "${LINK}" "${LINK}"
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $2 != ""
    ReadINIStr $2 "$2\${RECORD}" Files "${LINK}"
  ${EndIf}
  ${If} $1 == ""
  ${OrIf} $1 == $0
  ${OrIf} $1 == $2
    CreateShortCut "${LINK}" "$INSTDIR\Unwrap.exe"
    !insertmacro RECORD "${LINK}" "${LINK}"
  ${Else}
    DetailPrint "Left as it was: ${LINK}"
  ${EndIf}
!macroend

Section "Unwrap"
  SetShellVarContext current
  ; A silent install has no directory page: the folder is looked at here too.
  Call ForeignFile
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION '${FOREIGN_MESSAGE}' /SD IDOK
    DetailPrint "Nothing installed: $INSTDIR holds $0"
    SetErrorLevel 2
    Abort
  ${EndIf}
  SetOutPath "$INSTDIR"
  WriteINIStr "$INSTDIR\${RECORD}" Unwrap Made "${RECORD_MARK}"
  !insertmacro INSTALL_FILE Unwrap.exe
  !insertmacro INSTALL_FILE unwrap-cli.exe
  !insertmacro INSTALL_FILE README.txt
  !insertmacro INSTALL_FILE LICENSE.txt
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  !insertmacro RECORD Uninstall.exe "$INSTDIR\Uninstall.exe"

  !insertmacro SHORTCUT "$SMPROGRAMS\Unwrap.lnk"
  ; Explorer hands the chosen file to it as the first argument.
  !insertmacro SHORTCUT "$SENDTO\Unwrap.lnk"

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

; Removes PATH when it is still as the record says.
!macro REMOVE_IF_RECORDED KEY PATH
  !insertmacro READ_STAMPS "un." "${KEY}" "${PATH}"
  ${If} $1 != ""
  ${AndIf} $1 != "?"
  ${AndIf} $1 == $0
    Delete "${PATH}"
  ${EndIf}
!macroend

Section "Uninstall"
  SetShellVarContext current
  !insertmacro REMOVE_IF_RECORDED Unwrap.exe "$INSTDIR\Unwrap.exe"
  !insertmacro REMOVE_IF_RECORDED unwrap-cli.exe "$INSTDIR\unwrap-cli.exe"
  !insertmacro REMOVE_IF_RECORDED README.txt "$INSTDIR\README.txt"
  !insertmacro REMOVE_IF_RECORDED LICENSE.txt "$INSTDIR\LICENSE.txt"
  !insertmacro REMOVE_IF_RECORDED Uninstall.exe "$INSTDIR\Uninstall.exe"
  !insertmacro REMOVE_IF_RECORDED "$SMPROGRAMS\Unwrap.lnk" "$SMPROGRAMS\Unwrap.lnk"
  !insertmacro REMOVE_IF_RECORDED "$SENDTO\Unwrap.lnk" "$SENDTO\Unwrap.lnk"
  Delete "$INSTDIR\${RECORD}"
  ; Only when empty: whatever the user put there stays; so does the folder of other programs.
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"

  ; The system's entries belong to the install it knows, which may be another folder's.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != $INSTDIR
    Return
  ${EndIf}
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
