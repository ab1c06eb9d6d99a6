; The installer of Unwrap's Windows programs: for the current user, without administrator
; rights, in English or Russian as the user's language is. scripts/package-win32.sh passes
; VERSION, SOURCE (the portable folder), ICON, SIDE (the picture of the first and last
; pages), SIZE_KB and OUTFILE. "/PATH=1" on the command line chooses "Add unwrap-cli to my
; PATH", which is off otherwise, also in a silent install; "/CLIPBOARDKEY=1" chooses "Unwrap the
; clipboard with Ctrl+Alt+U" in the same way.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
XPStyle on

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include FileFunc.nsh
!include WinMessages.nsh
!include StrFunc.nsh
${StrLoc}
${UnStrLoc}

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Unwrap"
!define APPLICATION_KEY "Software\Classes\Applications\Unwrap.exe"
; Where Unwrap.exe keeps the choices of its menu from one start to the next.
!define SETTINGS_KEY "Software\Unwrap"
!define OPEN_WITH_KEY "Software\Classes\.txt\OpenWithList"
; Explorer's right-click menu on every file that Windows takes for text (its perceived type:
; .txt, .log and the others that the system or a program marks so), whatever program opens it.
!define VERBS_KEY "Software\Classes\SystemFileAssociations\text\shell"
; Where an earlier install put them, on .txt files alone.
!define TXT_VERBS_KEY "Software\Classes\SystemFileAssociations\.txt\shell"
; Tells Explorer that the file associations changed (SHCNE_ASSOCCHANGED).
!define NOTIFY_ASSOCIATIONS "System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'"
; Tells the running programs that the user's environment changed, so that Explorer starts the
; next console with the new PATH.
!define NOTIFY_ENVIRONMENT 'SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000'
; What an install made, beside the files it names: each file and shortcut with its size and
; last write time as the install left it, and the entry it added to the PATH. An install
; replaces, and the uninstaller removes, only a file that is still as its record says; the
; user's own files of the same names stay.
!define RECORD "Uninstall.ini"
!define RECORD_MARK "Unwrap's installer"
; The Start menu shortcut that unwraps the clipboard: Explorer starts it with its key.
!define CLIPBOARD_LINK "$SMPROGRAMS\Unwrap the clipboard.lnk"

; What an install makes, each named once: the files of its folder; the shortcuts, each with the
; arguments that come before the files that Explorer hands it and its key; and the verbs of the right-click
; menu, each with its caption and its arguments before the file. MACRO is inserted for each.
!macro FOR_EACH_FILE MACRO
  !insertmacro ${MACRO} Unwrap.exe
  !insertmacro ${MACRO} unwrap-cli.exe
  !insertmacro ${MACRO} README.txt
  !insertmacro ${MACRO} LICENSE.txt
  !insertmacro ${MACRO} Uninstall.exe
!macroend
!macro FOR_EACH_SHORTCUT MACRO
  !insertmacro ${MACRO} "$SMPROGRAMS\Unwrap.lnk" "" ""
  !insertmacro ${MACRO} "$SENDTO\Unwrap.lnk" "" ""
  !insertmacro ${MACRO} "$SENDTO\Unwrap (keep paragraphs).lnk" "--paragraphs" ""
!macroend
!macro FOR_EACH_VERB MACRO
  !insertmacro ${MACRO} Unwrap "$(VerbUnwrap)" ""
  !insertmacro ${MACRO} UnwrapParagraphs "$(VerbParagraphs)" "--paragraphs "
!macroend

Name "Unwrap ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Unwrap"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
BrandingText "Unwrap ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Unwrap"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Unwrap ${VERSION} setup"
VIAddVersionKey "LegalCopyright" "the Unwrap developers, MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE}"
!define MUI_ABORTWARNING
; The description under the list, so that the list is wide enough for its names.
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_WELCOME
; The MIT licence asks for no agreement to use the program: the page shows it for information,
; and goes on with Next.
!define MUI_PAGE_HEADER_TEXT "$(LicenceTitle)"
!define MUI_PAGE_HEADER_SUBTEXT "$(LicenceSubtitle)"
!define MUI_LICENSEPAGE_TEXT_TOP "$(LicenceTop)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(LicenceBottom)"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${SOURCE}/LICENSE.txt"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ComponentsShow
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE ComponentsLeave
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Unwrap.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(RunUnwrap)"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; With no language dialog, the installer and the uninstaller take the one of the user's
; interface language, English where it is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString MainSection ${LANG_ENGLISH} "Unwrap"
LangString MainSection ${LANG_RUSSIAN} "Unwrap"
LangString MainDescription ${LANG_ENGLISH} "Unwrap.exe and unwrap-cli.exe, the Start menu entry, $\"Send to$\" and the right-click menu of text files."
LangString MainDescription ${LANG_RUSSIAN} "Unwrap.exe и unwrap-cli.exe, ярлык в меню «Пуск», «Отправить» и пункты контекстного меню текстовых файлов."
LangString PathSection ${LANG_ENGLISH} "Add unwrap-cli to my PATH"
LangString PathSection ${LANG_RUSSIAN} "Добавить unwrap-cli в мой PATH"
LangString PathDescription ${LANG_ENGLISH} "A new command prompt finds unwrap-cli.exe by its name: your PATH gets the folder as one entry, which the uninstaller removes again."
LangString ClipboardSection ${LANG_ENGLISH} "Unwrap the clipboard with Ctrl+Alt+U"
LangString ClipboardSection ${LANG_RUSSIAN} "Склеивать буфер обмена по Ctrl+Alt+U"
LangString ClipboardDescription ${LANG_ENGLISH} "A Start menu shortcut $\"Unwrap the clipboard$\" with the key Ctrl+Alt+U joins the text on the clipboard. Where a program holds the key, it keeps it."
LangString ClipboardDescription ${LANG_RUSSIAN} "Ярлык «Unwrap the clipboard» в меню «Пуск» с клавишами Ctrl+Alt+U склеивает текст в буфере обмена. Если клавиши заняты другой программой, они остаются за ней."
LangString PathDescription ${LANG_RUSSIAN} "Новая командная строка найдёт unwrap-cli.exe по имени: в ваш PATH добавляется одна запись с папкой, которую удаление уберёт."
LangString LicenceTitle ${LANG_ENGLISH} "Licence"
LangString LicenceTitle ${LANG_RUSSIAN} "Лицензия"
LangString LicenceSubtitle ${LANG_ENGLISH} "Unwrap is free software under the MIT licence."
LangString LicenceSubtitle ${LANG_RUSSIAN} "Unwrap — свободная программа под лицензией MIT."
LangString LicenceTop ${LANG_ENGLISH} "For your information, the licence of Unwrap:"
LangString LicenceTop ${LANG_RUSSIAN} "Для сведения, лицензия Unwrap:"
LangString LicenceBottom ${LANG_ENGLISH} "It asks no agreement of you to use Unwrap; a copy is installed as LICENSE.txt. Click Next to continue."
LangString LicenceBottom ${LANG_RUSSIAN} "Для работы с Unwrap она не требует вашего согласия; её копия устанавливается как LICENSE.txt. Нажмите «Далее», чтобы продолжить."
LangString RunUnwrap ${LANG_ENGLISH} "Run Unwrap"
LangString RunUnwrap ${LANG_RUSSIAN} "Запустить Unwrap"
LangString VerbUnwrap ${LANG_ENGLISH} "Unwrap"
LangString VerbUnwrap ${LANG_RUSSIAN} "Unwrap"
LangString VerbParagraphs ${LANG_ENGLISH} "Unwrap, keeping paragraphs"
LangString VerbParagraphs ${LANG_RUSSIAN} "Unwrap, сохраняя абзацы"
LangString ForeignFile ${LANG_ENGLISH} '"$INSTDIR" already holds "$0", which Unwrap did not put there.$\r$\n$\r$\nUnwrap never replaces a file of yours: choose a new or empty folder, or the folder of an earlier Unwrap install.'
LangString ForeignFile ${LANG_RUSSIAN} 'В «$INSTDIR» уже есть «$0», и его положил туда не Unwrap.$\r$\n$\r$\nUnwrap никогда не заменяет ваши файлы: выберите новую или пустую папку либо папку прежней установки Unwrap.'
LangString NothingInstalled ${LANG_ENGLISH} "Nothing installed: $INSTDIR holds $0"
LangString NothingInstalled ${LANG_RUSSIAN} "Ничего не установлено: в $INSTDIR есть $0"
LangString LeftAsItWas ${LANG_ENGLISH} "Left as it was:"
LangString LeftAsItWas ${LANG_RUSSIAN} "Оставлено как было:"
LangString PathHasIt ${LANG_ENGLISH} "Your PATH already holds $INSTDIR"
LangString PathHasIt ${LANG_RUSSIAN} "Ваш PATH уже содержит $INSTDIR"
LangString PathRefused ${LANG_ENGLISH} 'unwrap-cli cannot go on your PATH from "$INSTDIR": Windows reads a ";" in the PATH as the end of an entry, so a new command prompt would not find it there.$\r$\n$\r$\nUntick "Add unwrap-cli to my PATH", or go back and choose a folder without ";".'
LangString PathRefused ${LANG_RUSSIAN} 'unwrap-cli нельзя добавить в ваш PATH из «$INSTDIR»: Windows читает «;» в PATH как конец записи, и новая командная строка его там не найдёт.$\r$\n$\r$\nСнимите флажок «Добавить unwrap-cli в мой PATH» или вернитесь и выберите папку без «;».'
LangString NothingInstalledPath ${LANG_ENGLISH} "Nothing installed: unwrap-cli cannot go on your PATH from $INSTDIR"
LangString NothingInstalledPath ${LANG_RUSSIAN} "Ничего не установлено: unwrap-cli нельзя добавить в PATH из $INSTDIR"
LangString PercentFolder ${LANG_ENGLISH} 'Unwrap cannot be installed in "$INSTDIR": Explorer takes a "%" in a folder$\'s name for the start of a variable, so the right-click and "Open with" entries could not start Unwrap there.$\r$\n$\r$\nChoose a folder without "%".'
LangString PercentFolder ${LANG_RUSSIAN} 'Unwrap нельзя установить в «$INSTDIR»: Проводник читает «%» в имени папки как начало переменной, и пункты контекстного меню и «Открыть с помощью» не смогли бы запустить оттуда Unwrap.$\r$\n$\r$\nВыберите папку без «%».'
LangString NothingInstalledPercent ${LANG_ENGLISH} 'Nothing installed: the name of $INSTDIR holds "%"'
LangString NothingInstalledPercent ${LANG_RUSSIAN} 'Ничего не установлено: имя $INSTDIR содержит «%»'
LangString PathLeft ${LANG_ENGLISH} "Your PATH is left as it is: it is too long, or not text, for the installer to change it safely"
LangString PathLeft ${LANG_RUSSIAN} "Ваш PATH оставлен как есть: он слишком длинный или не текст, чтобы установщик мог надёжно его изменить"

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
  !insertmacro FOR_EACH_FILE FOREIGN_IF_NOT_RECORDED
  Pop $1
FunctionEnd

; The directory page lets go of a folder only when the install would replace nothing of the
; user's.
Function DirectoryLeave
  Call ForeignFile
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION '$(ForeignFile)'
    Abort
  ${EndIf}
  Call PercentFolder
  ${If} $0 = 1
    MessageBox MB_OK|MB_ICONEXCLAMATION '$(PercentFolder)'
    Abort
  ${EndIf}
FunctionEnd

; $0 := 1 when the folder's name holds "%": the shell takes "%NAME%" in the command of a
; right-click or "Open with" entry for a variable, so the command would not start Unwrap.exe.
Function PercentFolder
  ${StrLoc} $0 $INSTDIR "%" ">"
  ${If} $0 == ""
    StrCpy $0 0
  ${Else}
    StrCpy $0 1
  ${EndIf}
FunctionEnd

; A silent install refused: the box is only in the log, and the exit status is 2.
!macro REFUSE_INSTALL MESSAGE LOG
  MessageBox MB_OK|MB_ICONEXCLAMATION '${MESSAGE}' /SD IDOK
  DetailPrint "${LOG}"
  SetErrorLevel 2
  Abort
!macroend

; The uninstaller is written, not taken from the portable folder.
!macro INSTALL_FILE NAME
  !if "${NAME}" == "Uninstall.exe"
    WriteUninstaller "$INSTDIR\${NAME}"
  !else
    File "${SOURCE}/${NAME}"
  !endif
  !insertmacro RECORD "${NAME}" "$INSTDIR\${NAME}"
!macroend

; A shortcut of that name that no Unwrap install made, here or at the place the system knows,
; stays the user's. Explorer hands the chosen files to it after ARGS; KEY, when not empty, starts
; it from anywhere.
!macro SHORTCUT LINK ARGS KEY
  !insertmacro READ_STAMPS "" "${LINK}" "${LINK}"
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $2 != ""
    ReadINIStr $2 "$2\${RECORD}" Files "${LINK}"
  ${EndIf}
  ${If} $1 == ""
  ${OrIf} $1 == $0
  ${OrIf} $1 == $2
    CreateShortCut "${LINK}" "$INSTDIR\Unwrap.exe" "${ARGS}" "" "" "" "${KEY}"
    !insertmacro RECORD "${LINK}" "${LINK}"
  ${Else}
    DetailPrint "$(LeftAsItWas) ${LINK}"
  ${EndIf}
!macroend

; A verb of the right-click menu. Explorer starts a command verb once for each selected file
; whatever its MultiSelectModel, and "%1" is that file; "Player" lifts the limit of 15 files
; under which the verb is offered at all. With --one-window the starts hand their files to the
; window of the first.
!macro VERB KEY CAPTION ARGS
  WriteRegStr HKCU "${VERBS_KEY}\${KEY}" "" "${CAPTION}"
  WriteRegStr HKCU "${VERBS_KEY}\${KEY}" "MultiSelectModel" "Player"
  WriteRegStr HKCU "${VERBS_KEY}\${KEY}" "Icon" "$INSTDIR\Unwrap.exe,0"
  WriteRegStr HKCU "${VERBS_KEY}\${KEY}\command" "" '"$INSTDIR\Unwrap.exe" --one-window ${ARGS}"%1"'
!macroend

; An earlier install's verb on .txt files, which would now stand twice in their menu: it goes
; when it starts Unwrap.exe of this folder or of the install that the system knows.
!macro REMOVE_TXT_VERB KEY CAPTION ARGS
  ReadRegStr $0 HKCU "${TXT_VERBS_KEY}\${KEY}\command" ""
  StrCpy $5 0
  ${If} $0 != ""
    Push $INSTDIR
    Call StartsUnwrapOf
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 != ""
      Push $1
      Call StartsUnwrapOf
    ${EndIf}
  ${EndIf}
  ${If} $5 = 1
    DeleteRegKey HKCU "${TXT_VERBS_KEY}\${KEY}"
  ${EndIf}
!macroend

; $5 := 1 when the command $0 starts Unwrap.exe of the folder on the stack; as it was otherwise.
Function StartsUnwrapOf
  Exch $2
  Push $3
  Push $4
  StrCpy $2 '"$2\Unwrap.exe" '
  StrLen $3 $2
  StrCpy $4 $0 $3
  ${If} $4 == $2
    StrCpy $5 1
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
FunctionEnd

; $0 := the type of the user's PATH value (0 when there is none), $1 := its size in bytes
; with the closing null, both as they are stored: the value is rewritten with its own type.
!macro PATH_FUNCTIONS UN
Function ${UN}PathType
  ; RRF_RT_ANY | RRF_NOEXPAND on HKEY_CURRENT_USER
  System::Call 'advapi32::RegGetValueW(p 0x80000001, w "Environment", w "Path", i 0x1000ffff, *i .r0, p 0, *i .r1) i .r2'
  ${If} $2 <> 0
    StrCpy $0 0
    StrCpy $1 0
  ${EndIf}
FunctionEnd

; Writes $2 as the user's PATH with the type $0 (REG_SZ 1, otherwise REG_EXPAND_SZ, which is
; what Windows makes), and tells the running programs.
Function ${UN}WritePath
  ${If} $0 = 1
    WriteRegStr HKCU "Environment" "Path" $2
  ${Else}
    WriteRegExpandStr HKCU "Environment" "Path" $2
  ${EndIf}
  ${NOTIFY_ENVIRONMENT}
FunctionEnd
!macroend
!insertmacro PATH_FUNCTIONS ""
!insertmacro PATH_FUNCTIONS "un."

; The installer's strings hold NSIS_MAX_STRLEN characters with the null: a longer PATH would be
; cut short, so it is left as it is.
!define PATH_ROOM ${NSIS_MAX_STRLEN}

; Appends $INSTDIR to the user's PATH as one entry, unless it is there already, and records
; the entry and how it was joined, so that the uninstaller takes out just that.
Function AddToPath
  Call PathType
  ${If} $0 = 0
    StrCpy $2 ""
  ${ElseIf} $0 = 1
  ${OrIf} $0 = 2
    ReadRegStr $2 HKCU "Environment" "Path"
  ${Else}
    DetailPrint "$(PathLeft)"
    Return
  ${EndIf}
  ; Counted apart: a string made of both would itself be cut at the limit.
  StrLen $3 $2
  StrLen $4 $INSTDIR
  IntOp $3 $3 + $4
  IntOp $3 $3 + 1
  IntOp $1 $1 / 2
  ${If} $1 >= ${PATH_ROOM}
  ${OrIf} $3 >= ${PATH_ROOM}
    DetailPrint "$(PathLeft)"
    Return
  ${EndIf}
  ${StrLoc} $3 ";$2;" ";$INSTDIR;" ">"
  ${If} $3 != ""
    DetailPrint "$(PathHasIt)"
    Return
  ${EndIf}
  ; A value that is empty or ends in ";" takes the entry without a separator.
  StrCpy $3 $2 "" -1
  ${If} $2 == ""
  ${OrIf} $3 == ";"
    StrCpy $3 ""
  ${Else}
    StrCpy $3 ";"
  ${EndIf}
  WriteINIStr "$INSTDIR\${RECORD}" Path Entry "$INSTDIR"
  WriteINIStr "$INSTDIR\${RECORD}" Path Separated "$3"
  ${If} $0 = 0
    WriteINIStr "$INSTDIR\${RECORD}" Path Created 1
  ${Else}
    WriteINIStr "$INSTDIR\${RECORD}" Path Created 0
  ${EndIf}
  StrCpy $2 "$2$3$INSTDIR"
  Call WritePath
FunctionEnd

Section "$(MainSection)" SectionMain
  SectionIn RO
  SetShellVarContext current
  ; A silent install has no directory or components page: the folder is looked at here too.
  Call ForeignFile
  ${If} $0 != ""
    !insertmacro REFUSE_INSTALL "$(ForeignFile)" "$(NothingInstalled)"
  ${EndIf}
  Call PercentFolder
  ${If} $0 = 1
    !insertmacro REFUSE_INSTALL "$(PercentFolder)" "$(NothingInstalledPercent)"
  ${EndIf}
  Call PathRefused
  ${If} $0 = 1
    !insertmacro REFUSE_INSTALL "$(PathRefused)" "$(NothingInstalledPath)"
  ${EndIf}
  SetOutPath "$INSTDIR"
  WriteINIStr "$INSTDIR\${RECORD}" Unwrap Made "${RECORD_MARK}"
  !insertmacro FOR_EACH_FILE INSTALL_FILE
  !insertmacro FOR_EACH_SHORTCUT SHORTCUT
  !insertmacro FOR_EACH_VERB REMOVE_TXT_VERB
  DeleteRegKey /ifempty HKCU "${TXT_VERBS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Classes\SystemFileAssociations\.txt"
  !insertmacro FOR_EACH_VERB VERB

  WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "Unwrap"
  WriteRegStr HKCU "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\Unwrap.exe,0"
  WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" ".txt" ""
  ; "Open with" starts it once for each chosen file, as the verbs do.
  WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\Unwrap.exe" --one-window "%1"'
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

Section /o "$(PathSection)" SectionPath
  Call AddToPath
SectionEnd

; Off unless chosen: on keyboard layouts with AltGr, Ctrl+Alt+U is AltGr+U, which may type a
; character that the key would then take away.
Section /o "$(ClipboardSection)" SectionClipboard
  SetShellVarContext current
  !insertmacro SHORTCUT "${CLIPBOARD_LINK}" "--clipboard" "CONTROL|ALT|U"
SectionEnd

; $0 := 1 when the PATH component is chosen for a folder that no PATH entry can name: Windows
; splits the value at every ";", even inside quotes, which only the command prompt would take
; off again. (A folder with "%" is refused for the whole install.)
Function PathRefused
  StrCpy $0 0
  ${If} ${SectionIsSelected} ${SectionPath}
    ${StrLoc} $1 $INSTDIR ";" ">"
    ${If} $1 != ""
      StrCpy $0 1
    ${EndIf}
  ${EndIf}
FunctionEnd

; The list holds three lines: the room under them goes to the description, which then shows in
; full in every language, instead of its first two lines.
Function ComponentsShow
  System::Call '*(i, i, i, i) p .r9'
  ; $1 $2 $3 $4 := the list's rectangle in the page's coordinates
  System::Call 'user32::GetWindowRect(p $mui.ComponentsPage.Components, p r9)'
  System::Call 'user32::MapWindowPoints(p 0, p $mui.ComponentsPage, p r9, i 2)'
  System::Call '*$9(i .r1, i .r2, i .r3, i .r4)'
  ; TVM_GETITEMHEIGHT; the frame takes 2 pixels on each side.
  SendMessage $mui.ComponentsPage.Components 0x111C 0 0 $5
  IntOp $5 $5 * 3
  IntOp $5 $5 + 6
  IntOp $6 $4 - $2
  IntOp $6 $6 - $5
  ${If} $6 > 0
    IntOp $3 $3 - $1
    ; SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE
    System::Call 'user32::SetWindowPos(p $mui.ComponentsPage.Components, p 0, i 0, i 0, i r3, i r5, i 0x16)'
    Push $mui.ComponentsPage.DescriptionTitle
    Call RaiseBy
    Push $mui.ComponentsPage.DescriptionText
    Call RaiseBy
  ${EndIf}
  System::Free $9
FunctionEnd

; Moves the window on the stack up by $6 pixels of the page, its bottom where it is. Uses the
; rectangle at $9.
Function RaiseBy
  Exch $0
  System::Call 'user32::GetWindowRect(p r0, p r9)'
  System::Call 'user32::MapWindowPoints(p 0, p $mui.ComponentsPage, p r9, i 2)'
  System::Call '*$9(i .r1, i .r2, i .r3, i .r4)'
  IntOp $3 $3 - $1
  IntOp $4 $4 - $2
  IntOp $4 $4 + $6
  IntOp $2 $2 - $6
  ; SWP_NOZORDER | SWP_NOACTIVATE
  System::Call 'user32::SetWindowPos(p r0, p 0, i r1, i r2, i r3, i r4, i 0x14)'
  Pop $0
FunctionEnd

Function ComponentsLeave
  Call PathRefused
  ${If} $0 = 1
    MessageBox MB_OK|MB_ICONEXCLAMATION '$(PathRefused)'
    Abort
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionMain} "$(MainDescription)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionPath} "$(PathDescription)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionClipboard} "$(ClipboardDescription)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PATH=" $1
  ${IfNot} ${Errors}
  ${AndIf} $1 == 1
    !insertmacro SelectSection ${SectionPath}
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/CLIPBOARDKEY=" $1
  ${IfNot} ${Errors}
  ${AndIf} $1 == 1
    !insertmacro SelectSection ${SectionClipboard}
  ${EndIf}
FunctionEnd

; Takes the entry that the install added out of the user's PATH: where it was appended, or,
; when the user moved it since, where it stands as a whole entry now. Everything else stays as
; it is. The entry is this install's folder, whatever the record names: a record edited to name
; another folder, or another separator, cannot take out an entry of the user's.
Function un.RemoveFromPath
  ReadINIStr $R0 "$INSTDIR\${RECORD}" Path Entry
  ${If} $R0 == ""
    Return
  ${EndIf}
  StrCpy $R0 $INSTDIR
  ReadINIStr $R1 "$INSTDIR\${RECORD}" Path Separated
  ${If} $R1 != ""
    StrCpy $R1 ";"
  ${EndIf}
  ReadINIStr $R2 "$INSTDIR\${RECORD}" Path Created
  Call un.PathType
  IntOp $1 $1 / 2
  ${If} $0 <> 1
  ${AndIf} $0 <> 2
    Return
  ${EndIf}
  ${If} $1 >= ${PATH_ROOM}
    DetailPrint "$(PathLeft)"
    Return
  ${EndIf}
  ReadRegStr $2 HKCU "Environment" "Path"
  ; Where it was appended: at the end, after the start or a ";".
  StrCpy $8 0
  StrLen $3 "$R1$R0"
  StrLen $4 $2
  IntOp $6 $4 - $3
  ${If} $6 >= 0
    StrCpy $5 $2 "" $6
    StrCpy $7 ";"
    ${If} $6 > 0
    ${AndIf} $R1 == ""
      IntOp $9 $6 - 1
      StrCpy $7 $2 1 $9
    ${EndIf}
    ${If} $5 == "$R1$R0"
    ${AndIf} $7 == ";"
      StrCpy $2 $2 $6
      StrCpy $8 1
    ${EndIf}
  ${EndIf}
  ${If} $8 = 0
    StrLen $3 $R0
    ${UnStrLoc} $5 $2 ";$R0;" ">"
    StrCpy $6 $2 $3
    StrCpy $7 $2 1 $3
    ${If} $5 != ""
      ; Between two others: one ";" stays.
      StrCpy $6 $2 $5
      IntOp $5 $5 + $3
      IntOp $5 $5 + 1
      StrCpy $7 $2 "" $5
      StrCpy $2 "$6$7"
    ${ElseIf} $6 == $R0
    ${AndIf} $7 == ";"
      IntOp $3 $3 + 1
      StrCpy $2 $2 "" $3
    ${ElseIf} $2 == $R0
      StrCpy $2 ""
    ${Else}
      Return
    ${EndIf}
  ${EndIf}
  ${If} $2 == ""
  ${AndIf} $R2 == 1
    DeleteRegValue HKCU "Environment" "Path"
    ${NOTIFY_ENVIRONMENT}
  ${Else}
    Call un.WritePath
  ${EndIf}
FunctionEnd

; Removes PATH when it is still as the record says.
!macro REMOVE_IF_RECORDED KEY PATH
  !insertmacro READ_STAMPS "un." "${KEY}" "${PATH}"
  ${If} $1 != ""
  ${AndIf} $1 != "?"
  ${AndIf} $1 == $0
    Delete "${PATH}"
  ${EndIf}
!macroend
!macro REMOVE_FILE NAME
  !insertmacro REMOVE_IF_RECORDED "${NAME}" "$INSTDIR\${NAME}"
!macroend
!macro REMOVE_SHORTCUT LINK ARGS KEY
  !insertmacro REMOVE_IF_RECORDED "${LINK}" "${LINK}"
!macroend
!macro REMOVE_VERB KEY CAPTION ARGS
  DeleteRegKey HKCU "${VERBS_KEY}\${KEY}"
!macroend

Section "Uninstall"
  SetShellVarContext current
  Call un.RemoveFromPath
  !insertmacro FOR_EACH_FILE REMOVE_FILE
  !insertmacro FOR_EACH_SHORTCUT REMOVE_SHORTCUT
  ; Made only where chosen; removed where the record holds it.
  !insertmacro REMOVE_SHORTCUT "${CLIPBOARD_LINK}" "" ""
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
  ; What the window kept from its menu, the mode, for this user.
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  !insertmacro FOR_EACH_VERB REMOVE_VERB
  ; The keys above those only when nothing else is in them, as on a system where the installer
  ; made them: other programs' entries stay.
  DeleteRegKey /ifempty HKCU "${OPEN_WITH_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Classes\.txt"
  DeleteRegKey /ifempty HKCU "${VERBS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Classes\SystemFileAssociations\text"
  DeleteRegKey /ifempty HKCU "Software\Classes\SystemFileAssociations"
  DeleteRegKey /ifempty HKCU "Software\Classes\Applications"
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
  ${NOTIFY_ASSOCIATIONS}
SectionEnd
