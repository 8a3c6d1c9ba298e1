; SPDX-FileCopyrightText: 2026 Kalkulyator contributors
;
; SPDX-License-Identifier: GPL-3.0-or-later

; The Windows installer of the calculator: per machine into Program Files,
; a Start-menu shortcut, an uninstaller and an entry among the installed
; programs. /S installs and uninstalls silently, /D=FOLDER (last on the
; command line) installs elsewhere.
;
; Built by the build (target setup) with Debian's makensis, which passes:
;   CALC_VERSION    four-part version, e.g. 1.0.0.0
;   CALC_NAMES      a file that defines CALC_PRODUCT_NAME, the program's name,
;                   and CALC_APP_ID, its reverse-DNS id (the Uninstall entry's)
;   CALC_PUBLISHER  who makes the program
;   CALC_EXE        the calculator.exe to install
;   CALC_ICON       its icon (.ico)
;   CALC_LICENSE    LICENSE, our licence, installed beside the program
;   CALC_NOTICES    THIRD-PARTY-NOTICES.txt, installed beside it too
;   CALC_LICENCE_PAGE  the licence page's text (UTF-8 with a byte order mark)
;   CALC_OUTFILE    the installer to write
; The script is UTF-8; the build tells makensis so (-INPUTCHARSET UTF8).

; 64-bit: the program runs nowhere else, and a 64-bit installer sees the
; 64-bit Program Files and registry without redirection.
Target amd64-unicode
; Elevation: it writes to Program Files and to HKLM.
RequestExecutionLevel admin
ManifestDPIAware true
SetCompressor /SOLID lzma
; No file times in the installer: two builds of one commit are the same bytes.
SetDateSave off

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WinVer.nsh

!include "${CALC_NAMES}"
!define PRODUCT "${CALC_PRODUCT_NAME}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${CALC_APP_ID}"
!define UNINSTALLER "uninstall.exe"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${CALC_OUTFILE}"
BrandingText "${PRODUCT} ${CALC_VERSION}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; Installing again goes where the earlier installation is, unless /D says otherwise.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" InstallLocation

!define MUI_ICON "${CALC_ICON}"
!define MUI_UNICON "${CALC_ICON}"
!define MUI_ABORTWARNING
; The licence comes first. The GPL asks no acceptance to install or use the
; program, so the page informs and goes on with «Далее».
!define MUI_PAGE_HEADER_TEXT "Лицензия"
!define MUI_PAGE_HEADER_SUBTEXT "На каких условиях распространяется ${PRODUCT}."
!define MUI_LICENSEPAGE_TEXT_TOP "${PRODUCT} — свободная программа (GNU GPL версии 3 или более поздней)."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Лицензия и сведения о сторонних компонентах будут установлены рядом с программой (LICENSE и THIRD-PARTY-NOTICES.txt). Нажмите «Далее», чтобы продолжить."
!define MUI_LICENSEPAGE_BUTTON "&Далее >"
!insertmacro MUI_PAGE_LICENSE "${CALC_LICENCE_PAGE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE Russian

VIProductVersion ${CALC_VERSION}
VIFileVersion ${CALC_VERSION}
VIAddVersionKey /LANG=${LANG_RUSSIAN} ProductName "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} ProductVersion "${CALC_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} FileDescription "Установка программы ${PRODUCT}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} FileVersion "${CALC_VERSION}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} CompanyName "${CALC_PUBLISHER}"
VIAddVersionKey /LANG=${LANG_RUSSIAN} LegalCopyright "© ${CALC_PUBLISHER}"

!macro RequireAdmin
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
        MessageBox MB_ICONSTOP "Нужны права администратора." /SD IDOK
        SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
        Quit
    ${EndIf}
!macroend

Function .onInit
    ; The program is built on Qt 6, which runs on Windows 10 and later: on
    ; an older Windows stop before anything is written.
    ${IfNot} ${AtLeastWin10}
        MessageBox MB_ICONSTOP "Для программы «${PRODUCT}» нужна Windows 10 или более поздняя \
            версия Windows. Установка прервана: ничего не установлено." /SD IDOK
        SetErrorLevel 1150 ; ERROR_OLD_WIN_VERSION
        Quit
    ${EndIf}
    !insertmacro RequireAdmin
FunctionEnd

Function un.onInit
    !insertmacro RequireAdmin
FunctionEnd

Section
    SetShellVarContext all

    ; An earlier installation, wherever it is, is removed by its own
    ; uninstaller, which knows what it put there: one set of files and one
    ; entry remain.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" InstallLocation
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
        ; _?= runs it in place and waits for it; it cannot delete itself then.
        ExecWait '"$0\${UNINSTALLER}" /S _?=$0'
        Delete "$0\${UNINSTALLER}"
        RMDir "$0"
    ${EndIf}

    SetOutPath "$INSTDIR"
    File "/oname=calculator.exe" "${CALC_EXE}"
    File "/oname=LICENSE" "${CALC_LICENSE}"
    File "/oname=THIRD-PARTY-NOTICES.txt" "${CALC_NOTICES}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\calculator.exe" "" "$INSTDIR\calculator.exe" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayName "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayVersion "${CALC_VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" Publisher "${CALC_PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\calculator.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoModify 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoRepair 1
    ; In KiB, as the list of installed programs shows it.
    ${GetSize} "$INSTDIR" "/S=0K /G=0" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" EstimatedSize $0
SectionEnd

; Removes exactly what the installer made; the folder goes only if nothing
; else was put in it.
Section "Uninstall"
    SetShellVarContext all
    Delete "$INSTDIR\calculator.exe"
    Delete "$INSTDIR\LICENSE"
    Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
    ; Started as uninstall.exe, the uninstaller runs a copy of itself from
    ; the temporary folder, which does this work, and ends. Until it has
    ; ended its file cannot be deleted, so the copy tries again for a while.
    ; Run in place (_?=, as the installer runs it) it cannot delete itself:
    ; whoever ran it does.
    ${If} $EXEPATH != "$INSTDIR\${UNINSTALLER}"
        StrCpy $0 0
        ${Do}
            Delete "$INSTDIR\${UNINSTALLER}"
            ${IfNot} ${FileExists} "$INSTDIR\${UNINSTALLER}"
            ${OrIf} $0 >= 300
                ${ExitDo}
            ${EndIf}
            Sleep 100
            IntOp $0 $0 + 1
        ${Loop}
    ${EndIf}
    RMDir "$INSTDIR"
    Delete "${SHORTCUT}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
