#pragma once
// The numbers of the string table's texts, each named after what it says. The table
// (res/Strings.cpp) and every caller use these names; a number appears nowhere else.

namespace kx::Str {

// Tooltips of the main window.
inline constexpr int CodesViewTip = 1;         // "Press this button to manage your ... cheat codes"
inline constexpr int SavesViewTip = 2;         // "Press this button to manage your ... game-saves"
inline constexpr int UpgradeTip = 3;           // "Click here to check on-line for an upgrade ..."
inline constexpr int NewsTip = 4;              // "Press this button to get the latest ... News"
inline constexpr int PcDatabaseTip = 364;      // "Press this button to view the contents of ..."
inline constexpr int CartridgeCodesTip = 365;  // "... view the cheats on your Kobaltrix cartridge"
inline constexpr int CartridgeSaveTip = 366;  // "... backup the game-save on the current cartridge"
inline constexpr int HelpTip = 369;           // "Displays the help file"
inline constexpr int MinimizeTip = 370;       // "Minimizes Kobaltrix for GBA"
inline constexpr int CloseTip = 371;          // "Closes Kobaltrix for GBA"
inline constexpr int WebSiteTip = 362;        // "Visit www.morvanta.com for the latest ..."

// Tooltips of the lists and the search.
inline constexpr int CartGamesTip = 5;    // "The games which your Kobaltrix has stored codes for"
inline constexpr int CartCodesTip = 6;    // "The codes stored on your Kobaltrix for the ..."
inline constexpr int OnlineCodesTip = 7;  // "All the available codes for the selected game"
inline constexpr int OnlineCodeGamesTip = 8;   // "The games which match your search"
inline constexpr int PcCodeGamesTip = 9;       // "The games you have codes for in your PC Database"
inline constexpr int PcCodesTip = 10;          // "The codes stored in your PC Database for the ..."
inline constexpr int OnlineSaveGamesTip = 11;  // "The games which match your search"
inline constexpr int OnlineSavesTip = 12;      // "All the available saves for the selected game"
inline constexpr int PcSaveGamesTip = 13;      // "The games that you have game-saves for in ..."
inline constexpr int PcSavesTip = 14;      // "The game-saves stored in your PC Database for ..."
inline constexpr int SearchCodesTip = 15;  // "Search the codes on www.morvanta.com for games ..."
inline constexpr int SearchCodesTextTip = 16;  // "The text to search for"
inline constexpr int SearchSavesTip = 17;      // "Search the game-saves on www.morvanta.com ..."
inline constexpr int SearchSavesTextTip = 18;  // "The text to search for"

// Tooltips of the command buttons.
inline constexpr int BackupCheckedCodesTip = 19;    // "Backup the currently checked codes ..."
inline constexpr int RestoreCheckedCodesTip = 20;   // "Restore the currently checked codes ..."
inline constexpr int DownloadCheckedCodesTip = 21;  // "Download the checked codes to your ..."
inline constexpr int DeleteCheckedCodesTip = 22;    // "Delete the currently checked codes"
inline constexpr int SendCheckedCodesTip = 23;  // "Send the currently checked codes by Email ..."
inline constexpr int ManualEntryTip = 24;       // "Manually enter new Kobaltrix codes"
inline constexpr int ImportCodesTip = 25;       // "Import codes from a file"
inline constexpr int BackupSelectedSavesTip = 26;  // "Backup the currently selected game-saves ..."
inline constexpr int RestoreSelectedSaveTip = 27;  // "Restores the selected game-save to the ..."
inline constexpr int DownloadCheckedSavesTip =
    28;                                           // "Download the currently checked game-saves ..."
inline constexpr int DeleteCheckedSavesTip = 29;  // "Delete the currently checked game-saves ..."
inline constexpr int SendCheckedSavesTip = 30;    // "Send the currently checked game-saves by ..."
inline constexpr int GetFromCartTip = 31;         // "Gets the game-save stored on the current ..."
inline constexpr int ImportSavesTip = 32;         // "Import game-saves from files"

// Files.
inline constexpr int CantWriteSaveFile = 256;  // "Can't open game-save file '%s' for output"
inline constexpr int CantReadSaveFile = 257;   // "Can't open game-save file '%s' for input"
inline constexpr int NotASaveFile = 258;       // "Not a game-save file"
inline constexpr int CantReadCodeFile = 261;   // "Can't open code file '%s' for input"
inline constexpr int NotACodeFile = 262;       // "Not a valid code file"
inline constexpr int CantWriteCodeFile = 263;  // "Can't open code file '%s' for output"
inline constexpr int NotForKobaltrix = 353;    // "This file is not suitable for Kobaltrix for GBA"

// Questions.
inline constexpr int DeleteAllCodesQuestion = 260;  // "Are you sure you want to delete ALL codes?"
inline constexpr int DeleteCartCodesQuestion =
    264;  // "... delete these codes from your Kobaltrix?"
inline constexpr int DeletePcCodesQuestion =
    265;                                         // "... delete these codes from your PC Database?"
inline constexpr int RestoreSaveQuestion = 272;  // "Do you wish to restore\n\nGame :'%s'..."
inline constexpr int DeletePcSavesQuestion =
    273;                                       // "... delete these saves from your PC Database?"
inline constexpr int ReprogramQuestion = 374;  // "Are you sure you wish to reprogram ..."

// Mail.
inline constexpr int CantSendMessage = 266;   // "Unable to send the message"
inline constexpr int CantOpenMail = 274;      // "Error opening Mail application"
inline constexpr int CodesMailSubject = 348;  // "Some Kobaltrix for GBA Codes.."
inline constexpr int CodesMailBody = 349;  // "Here are some Kobaltrix for GBA Codes I thought ..."
inline constexpr int SavesMailBody = 351;  // "Here are some Kobaltrix for GBA Saves I thought ..."
inline constexpr int SavesMailSubject = 352;  // "Some Kobaltrix for GBA Saves.."

// Settings.
inline constexpr int CantOpenSettings = 267;    // "Can't open registry settings.."
inline constexpr int CantReadProgramDir = 268;  // "Can't read application path from the registry.."
inline constexpr int InvalidSettings = 269;     // "Invalid registry settings.."

// Upgrades.
inline constexpr int ProgramTooOld = 270;        // "You need to download a newer version ..."
inline constexpr int NewVersionAvailable = 317;  // "New Version Available" (also the dialog's id)
inline constexpr int CantLaunchSetup = 342;      // "Couldn't launch the setup program!"
inline constexpr int CantOpenVersionRequirements = 343;  // "Can't open database version ..."
inline constexpr int FirmwareCorrupted = 378;            // "Firmware file is corrupted"
inline constexpr int NotAnUpgradeFile = 379;      // "File is not a Kobaltrix for GBA upgrade file"
inline constexpr int NewFirmwareAvailable = 400;  // "New Firmware Available" (also the dialog's id)

// Button captions and list rows.
inline constexpr int DownloadChecked = 279;  // "Download Checked"
inline constexpr int BackupChecked = 280;    // "Backup Checked"
inline constexpr int RestoreChecked = 281;   // "Restore Checked"
inline constexpr int NewCode = 372;          // "New Code"
inline constexpr int ProgramName = 303;      // "KobaltrixGBA"

// The cartridge.
inline constexpr int InvalidUsbFinished = 291;       // "Invalid USB Finished Message Recieved!"
inline constexpr int WritingCodesToDongle = 292;     // "Writing codes to dongle.."
inline constexpr int NoCartridgeFound = 308;         // "No KX Cartridge found!"
inline constexpr int UsbError = 309;                 // "USB Error"
inline constexpr int ConnectingToKobaltrix = 310;    // "connecting to Kobaltrix"
inline constexpr int ReadingCodes = 311;             // "Reading codes from KX Cartridge.."
inline constexpr int WritingCodes = 313;             // "Writing codes to KX Cartridge.."
inline constexpr int CodesNotReadYet = 314;          // "Can't write codes to KX Cartridge, as ..."
inline constexpr int UsbErrorConnectingToGba = 344;  // "USB Error connecting to GBA"
inline constexpr int CartridgeDoesNotMatchSave =
    375;                                           // "The currently inserted cartridge does not..."
inline constexpr int CantConnectToHardware = 381;  // "Error Connecting to Kobaltrix Hardware"
inline constexpr int FirmwareCantBackUpSaves =
    382;                                       // "The current version of your ... firmware..."
inline constexpr int NoSaveOnCartridge = 383;  // "Cannot find a game-save on the current ..."
inline constexpr int CantConnectToYourHardware =
    384;  // "Error connecting to your Kobaltrix Hardware"

// Game-saves.
inline constexpr int DownloadingSaves = 328;  // "Downloading the selected game-saves..\n"
inline constexpr int RestoringSaves = 329;    // "Restoring game-saves.."
inline constexpr int BackingUpSaves = 334;    // "Backing up game-saves.."
inline constexpr int BackupSaveName = 335;    // "Save%s %2.2d"

// The code entry and name dialogs.
inline constexpr int EnterSomeCodes = 358;   // "Please enter some codes"
inline constexpr int EnterGameName = 359;    // "Please enter a gamename"
inline constexpr int EnterCodeName = 360;    // "Please enter a code name"
inline constexpr int GameNameTooLong = 376;  // "Gamename must be less than 21 characters"
inline constexpr int CodeNameTooLong = 377;  // "Codename must be less than 21 characters"

}  // namespace kx::Str
