#pragma once
// The numbers of the windows' controls and commands, each named after what the user sees. The
// views hand them to their buttons and lists, take clicks by them and name their edits with them
// (the tests find a dialog's fields by these names).

namespace kx::Ctl {

// Main window.
inline constexpr int CodesView = 1000;
inline constexpr int Close = 1080;
inline constexpr int Minimize = 1081;
inline constexpr int Help = 1083;
inline constexpr int SavesView = 1089;
inline constexpr int Cartridge = 1090;
inline constexpr int PcDatabase = 1091;
inline constexpr int Online = 1092;
inline constexpr int Upgrade = 1096;
inline constexpr int PageFrame = 1004;  // where the views' pages sit

// The command buttons of the codes and the saves view, top to bottom.
inline constexpr int TransferChecked =
    1017;  // Backup / Restore / Download Checked, Restore Selected
inline constexpr int DeleteChecked = 1018;
inline constexpr int SendChecked = 1019;
inline constexpr int ManualEntry = 1020;  // the saves view's Get From Cart, blank and disabled
inline constexpr int Import = 1021;       // Import Codes, Import Saves
inline constexpr int WebSite = 1003;
inline constexpr int SourcePageFrame = 1034;  // where a view's source page sits

// Lists of the source pages.
inline constexpr int OnlineCodeGames = 102;
inline constexpr int OnlineCodes = 103;
inline constexpr int CartGames = 104;
inline constexpr int CartCodes = 105;
inline constexpr int PcCodeGames = 106;
inline constexpr int PcCodes = 107;
inline constexpr int OnlineSaveGames = 108;
inline constexpr int OnlineSaves = 109;
inline constexpr int PcSaveGames = 110;
inline constexpr int PcSaves = 111;
inline constexpr int ListScrollBar = 0;  // a list's own scroll bar, which no one asks for by id

// The online search of both views.
inline constexpr int SearchButton = 1005;
inline constexpr int SearchText = 1028;

// The Manual Code Entry dialog.
inline constexpr int EntryGameName = 1050;
inline constexpr int EntryCodeName = 1029;
inline constexpr int EntryCode = 1028;
inline constexpr int EntryCodeList = 1060;
inline constexpr int EntryNotes = 1049;
inline constexpr int EntryAddCode = 1005;
inline constexpr int EntryRemoveSelected = 1006;
inline constexpr int EntryRemoveAll = 1007;

// The game name and save details dialogs.
inline constexpr int NewGameName = 1028;
inline constexpr int DetailsSaveName = 1029;
inline constexpr int DetailsGameName = 1028;
inline constexpr int DetailsNotes = 1061;

// The upgrade question.
inline constexpr int DontAskAgain = 1095;

// The message box's two buttons, left and right.
inline constexpr int FirstButton = 1;
inline constexpr int SecondButton = 2;

}  // namespace kx::Ctl

namespace kx::Cmd {

// "(De)Select All" of the saves lists' menu.
inline constexpr int SelectAll = 32774;

}  // namespace kx::Cmd
