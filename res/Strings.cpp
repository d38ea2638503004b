/*
 * Holds every user-visible text in two read-only tables and hands them out by const reference
 * through LoadString and NamedString. One table is keyed by the numeric Str ids and the other by
 * names. Each table is built on its first lookup and lives until the program ends, so the returned
 * references never dangle. A missing id or key gives one shared empty string instead of failing.
 * Texts that carry printf conversions can be filled in with FormatText or FormatTextV, which
 * measure the result exactly before writing it. TooltipText loads a numeric text and collapses
 * each doubled ampersand to one.
 */
#include "res/Strings.h"

#include <cstdio>
#include <map>
#include <unordered_map>

namespace kx {
namespace {

// Returns the id-keyed table as a reference to a function-local static, so the reference stays
// valid for every later call and for the whole run.
const std::map<int, std::string>& NumericTable() {
    // The language initialises a local static exactly once, on the first call, even when threads
    // reach it together. Built from an initializer list, std::map keeps the first entry for a key
    // and ignores later ones, so two Str ids of equal value would leave only the earlier text
    // reachable. Some texts here hold a doubled ampersand; LoadString returns it as stored, and
    // only TooltipText collapses it.
    static const std::map<int, std::string> table = {
        {Str::CodesViewTip, "Press this button to manage your Kobaltrix cheat codes"},
        {Str::SavesViewTip, "Press this button to manage your Kobaltrix game-saves"},
        {Str::UpgradeTip,
         "Click here to check on-line for an upgrade to your Kobaltrix && PC Software"},
        {Str::NewsTip, "Press this button to get the latest Kobaltrix News"},
        {Str::CartGamesTip, "The games which your Kobaltrix has stored codes for"},
        {Str::CartCodesTip, "The codes stored on your Kobaltrix for the selected game"},
        {Str::OnlineCodesTip, "All the available codes for the selected game"},
        {Str::OnlineCodeGamesTip, "The games which match your search"},
        {Str::PcCodeGamesTip, "The games you have codes for in your PC Database"},
        {Str::PcCodesTip, "The codes stored in your PC Database for the selected game"},
        {Str::OnlineSaveGamesTip, "The games which match your search"},
        {Str::OnlineSavesTip, "All the available saves for the selected game"},
        {Str::PcSaveGamesTip, "The games that you have game-saves for in your PC Database"},
        {Str::PcSavesTip, "The game-saves stored in your PC Database for the selected game"},
        {Str::SearchCodesTip,
         "Search the codes on www.morvanta.com for games whose names match the text"},
        {Str::SearchCodesTextTip, "The text to search for"},
        {Str::SearchSavesTip,
         "Search the game-saves on www.morvanta.com for games whose names match the text"},
        {Str::SearchSavesTextTip, "The text to search for"},
        {Str::BackupCheckedCodesTip, "Backup the currently checked codes to your PC Database"},
        {Str::RestoreCheckedCodesTip, "Restore the currently checked codes to your Kobaltrix"},
        {Str::DownloadCheckedCodesTip,
         "Download the checked codes to your PC Database && Kobaltrix (if attached) "},
        {Str::DeleteCheckedCodesTip, "Delete the currently checked codes"},
        {Str::SendCheckedCodesTip, "Send the currently checked codes by Email or to a File"},
        {Str::ManualEntryTip, "Manually enter new Kobaltrix codes"},
        {Str::ImportCodesTip, "Import codes from a file"},
        {Str::BackupSelectedSavesTip,
         "Backup the currently selected game-saves to your PC Database"},
        {Str::RestoreSelectedSaveTip,
         "Restores the selected game-save to the current game cartridge"},
        {Str::DownloadCheckedSavesTip,
         "Download the currently checked game-saves to your PC Database"},
        {Str::DeleteCheckedSavesTip,
         "Delete the currently checked game-saves from your PC Database"},
        {Str::SendCheckedSavesTip,
         "Send the currently checked game-saves by Email or to a directory"},
        {Str::GetFromCartTip, "Gets the game-save stored on the current cartridge"},
        {Str::ImportSavesTip, "Import game-saves from files"},
        {Str::CantWriteSaveFile, "Can't open game-save file '%s' for output"},
        {Str::CantReadSaveFile, "Can't open game-save file '%s' for input"},
        {Str::NotASaveFile, "Not a game-save file"},
        {Str::DeleteAllCodesQuestion, "Are you sure you want to delete ALL codes?"},
        {Str::CantReadCodeFile, "Can't open code file '%s' for input"},
        {Str::NotACodeFile, "Not a valid code file"},
        {Str::CantWriteCodeFile, "Can't open code file '%s' for output"},
        {Str::DeleteCartCodesQuestion,
         "Are you sure you want to delete these codes from your Kobaltrix?"},
        {Str::DeletePcCodesQuestion,
         "Are you sure you want to delete these codes from your PC Database?"},
        {Str::CantSendMessage, "Unable to send the message"},
        {Str::CantOpenSettings, "Can't open registry settings.."},
        {Str::CantReadProgramDir, "Can't read application path from the registry.."},
        {Str::InvalidSettings, "Invalid registry settings.."},
        {Str::ProgramTooOld,
         "You need to download a newer version of software to access this feature..\nDownload it "
         "now?"},
        {Str::RestoreSaveQuestion,
         "Do you wish to restore\n\nGame :'%s'\nSave : '%s'\n\n(This will erase the current "
         "game-save..)"},
        {Str::DeletePcSavesQuestion,
         "Are you sure you want to delete these saves from your PC Database?"},
        {Str::CantOpenMail, "Error opening Mail application"},
        {Str::DownloadChecked, "Download Checked"},
        {Str::BackupChecked, "Backup Checked"},
        {Str::RestoreChecked, "Restore Checked"},
        {Str::InvalidUsbFinished, "Invalid USB Finished Message Recieved!"},
        {Str::WritingCodesToDongle, "Writing codes to dongle.."},
        {Str::ProgramName, "KobaltrixGBA"},
        {Str::NoCartridgeFound, "No KX Cartridge found!"},
        {Str::UsbError, "USB Error"},
        {Str::ConnectingToKobaltrix, "connecting to Kobaltrix"},
        {Str::ReadingCodes, "Reading codes from KX Cartridge.."},
        {Str::WritingCodes, "Writing codes to KX Cartridge.."},
        {Str::CodesNotReadYet,
         "Can't write codes to KX Cartridge, as the list of codes has not been read from it.."},
        {Str::NewVersionAvailable, "New Version Available"},
        {Str::DownloadingSaves, "Downloading the selected game-saves..\n"},
        {Str::RestoringSaves, "Restoring game-saves.."},
        {Str::BackingUpSaves, "Backing up game-saves.."},
        {Str::BackupSaveName, "Save%s %2.2d"},
        {Str::CantLaunchSetup, "Couldn't launch the setup program!"},
        {Str::CantOpenVersionRequirements, "Can't open database version requirements"},
        {Str::UsbErrorConnectingToGba, "USB Error connecting to GBA"},
        {Str::CodesMailSubject, "Some Kobaltrix for GBA Codes.."},
        {Str::CodesMailBody,
         "Here are some Kobaltrix for GBA Codes I thought you might like!\n\nChoose to open the "
         "file - which will automatically open your Kobaltrix for GBA t\nsoftware and import the "
         "codes for you, alternatively you can save the\ncodes to disk and then import then from "
         "where you save them to from\nwithin your Kobaltrix for GBA application"},
        {Str::SavesMailBody,
         "Here are some Kobaltrix for GBA Saves I thought you might like!\n\nChoose to open the "
         "file - which will automatically open your Kobaltrix for GBA\nsoftware and import the "
         "saves for you, alternatively you can save the\nfiles to disk and then import then from "
         "where you save them to from\nwithin your Kobaltrix for GBA application"},
        {Str::SavesMailSubject, "Some Kobaltrix for GBA Saves.."},
        {Str::NotForKobaltrix, "This file is not suitable for Kobaltrix for GBA"},
        {Str::EnterSomeCodes, "Please enter some codes"},
        {Str::EnterGameName, "Please enter a gamename"},
        {Str::EnterCodeName, "Please enter a code name"},
        {Str::WebSiteTip, "Visit www.morvanta.com for the latest Kobaltrix codes, saves and news"},
        {Str::PcDatabaseTip, "Press this button to view the contents of your PC Database"},
        {Str::CartridgeCodesTip,
         "Press this button to view the cheats on your Kobaltrix cartridge"},
        {Str::CartridgeSaveTip,
         "Press this button to backup the game-save on the current cartridge to your PC Database"},
        {Str::HelpTip, "Displays the help file"},
        {Str::MinimizeTip, "Minimizes Kobaltrix for GBA"},
        {Str::CloseTip, "Closes Kobaltrix for GBA"},
        {Str::NewCode, "New Code"},
        {Str::ReprogramQuestion,
         "Are you sure you wish to reprogram your Kobaltrix? \nDO NOT PROGRAM if power light is "
         "RED \n& ensure you DO NOT power your GBA off until programming has completed.."},
        {Str::CartridgeDoesNotMatchSave,
         "The currently inserted cartridge does not \nmatch this gamesave!"},
        {Str::GameNameTooLong, "Gamename must be less than 21 characters"},
        {Str::CodeNameTooLong, "Codename must be less than 21 characters"},
        {Str::FirmwareCorrupted, "Firmware file is corrupted"},
        {Str::NotAnUpgradeFile, "File is not a Kobaltrix for GBA upgrade file"},
        {Str::CantConnectToHardware, "Error Connecting to Kobaltrix Hardware"},
        {Str::FirmwareCantBackUpSaves,
         "The current version of your Kobaltrix firmware\ndoes not support backing up\\game-saves "
         "from the inserted cartridge\\(Try checking online for upgrades..)"},
        {Str::NoSaveOnCartridge, "Cannot find a game-save on the current GBA cartridge"},
        {Str::CantConnectToYourHardware, "Error connecting to your Kobaltrix Hardware"},
        {Str::NewFirmwareAvailable, "New Firmware Available"},
    };
    // The table is const and nothing changes it after construction, which is what lets LoadString
    // return references into it instead of copies.
    return table;
}

// Returns the name-keyed table, again a function-local static built on the first call and kept
// until the program ends.
const std::unordered_map<std::string, std::string>& NamedTable() {
    // Keys match exactly, case and spacing included: "NewCode" finds its entry, while "newcode" or
    // "NewCode " finds nothing and yields the empty string. As with the numeric table, a repeated
    // key keeps only its first text. The name "NewCode" here and the id Str::NewCode in the
    // numeric table are separate entries, reached through different functions. Texts with
    // conversions such as %d, %s, %u or %llu must get arguments of those types when formatted, and
    // "%%" prints one percent sign.
    static const std::unordered_map<std::string, std::string> table = {
        {"NotValidCode", "Not a valid code"},
        {"CheatsTruncated", "The number of cheats for %s has been truncated to 255"},
        {"CodesTruncated", "The number of codes for %s - %s has been truncated to 127"},
        {"ReadingCodeList", "Downloading codelist..\n%d / %d done.."},
        {"WritingCodeList", "Writing codelist..\n%d / %d done.."},
        {"ReadingSave", "Reading save..\n%d / %dK done.."},
        {"WritingSave", "Writing save..\n%d / %dK done.."},
        {"WritingFlash", "Writing to flash..\n%d / 128K done.."},
        {"FakingRestore", "Faking gamesave restoration!"},
        {"ErrorOpeningDatabase", "Error opening database!"},
        {"DownloadingFile", "Downloading file %d / %d"},
        {"DownloadDone", "Done"},
        {"PercentComplete", "%d%% complete -"},
        {"ZeroPercentComplete", "0% complete -"},
        {"FindingResource", "Finding resource\n'%s'"},
        {"ConnectingTo", "Connecting to\n'%s'"},
        {"SendingRequest", "\nSending request.."},
        {"DownloadingFrom", "Downloading from\n'%s'"},
        {"FinishedDownloading", "Finished Downloading\n'%s'"},
        {"DownloadingSetup", "Downloading latest version of PC software.."},
        {"CantOpenFile", "Can't open file '%s'"},
        {"DownloadFailed",
         "The download of '%s' failed.\nNothing was saved; please try again later."},
        {"UnreadableFileKept",
         "'%s' could not be read, so it has been kept as '%s' before being replaced"},
        {"UpgradeProgramText",
         "A new version of the Quarnibus software is available\nDo you wish to download it now?"},
        {"UpgradeFirmwareText",
         "A new version of the Kobaltrix firmware is available\nDo you wish to download it now?"},
        {"DontAskAgain", "Don't ask me again"},
        {"ManualCodeEntry", "Manual Code Entry"},
        {"ViewCode", "View Code (read only)"},
        {"EnterNewGameName", "Enter new game name"},
        {"SaveDetails", "Save details"},
        {"GameName", "Game Name"},
        {"CodeName", "Code Name"},
        {"Codes", "Codes"},
        {"Notes", "Notes"},
        {"Game", "Game"},
        {"SaveName", "Save Name"},
        {"AddCode", "Add Code"},
        {"RemoveSelectedCode", "Remove Selected Code"},
        {"RemoveAllCodes", "Remove All Codes"},
        {"DeselectAll", "(De)Select All"},
        {"NewCode", "New Code"},
        {"Email", "Email"},
        {"File", "File"},
        {"NotAvailable", "N/A"},
        {"Search", "Search"},
        {"Any", "Any"},
        {"BackupSelected", "Backup Selected"},
        {"GetFromCart", "Get From Cart"},
        {"ImportCodes", "Import Codes"},
        {"ImportSaves", "Import Saves"},
        {"Yes", "Yes"},
        {"No", "No"},
        {"OK", "OK"},
        {"Cancel", "Cancel"},
        {"Retry", "Retry"},
        {"CodesFileFilter", "Kobaltrix for GBA Codes (*.qbc)|*.qbc||"},
        {"SavesFileFilter", "Kobaltrix for GBA Saves (*.qbs)|*.qbs||"},
        // Firmware files come first so the dialog names what it saves; the old entry stays.
        {"FirmwareFileFilter",
         "Kobaltrix for GBA Firmware (*.kxu)|*.kxu|Quarnibus 2 Codes (*.kxu)|*.kxu||"},

        // Texts of the codes area.
        {"ChtCheatsLeftOut",
         "These cheats of '%s' were not imported, since the Kobaltrix takes only codes of 8 "
         "hexadecimal digits:\n%s"},
        {"ChtLeftOutLine", "  cheat %u: %s\n"},
        {"CodesAndChtFileFilter",
         "Kobaltrix for GBA Codes (*.qbc)|*.qbc|libretro Cheats (*.cht)|*.cht||"},
        // (end of codes)

        // Texts of the saves area.
        {"NoGameInserted",
         "No game cartridge answers behind your Kobaltrix.\nInsert the game and try again."},
        {"RawSaveWrongSize",
         "'%s' is not a raw game-save image: it holds %llu bytes, while a game cartridge's "
         "save memory holds 512 bytes, 8 KB, 32 KB, 64 KB or 128 KB (each with or without the "
         "16-byte clock footer of emulators)."},
        {"RawSaveOtherSize",
         "The saves of '%s' in your PC Database hold %u bytes of save memory, but this image "
         "holds %u bytes.\nStore it anyway?"},
        {"RawSaveNotesFromCart",
         "Imported from the raw save image '%s'; game read from the inserted cartridge"},
        {"RawSaveNotesFromSave", "Imported from the raw save image '%s'; game taken from '%s'"},
        {"RawSaveFileFilter", "Raw game-save images (*.sav)|*.sav||"},
        {"ExportRawSaves", "Export Raw Save Images.."},
        {"ImportRawSaveLike", "Import Raw Save Image for This Game.."},
        {"ImportRawSaveFromCart", "Import Raw Save Image for the Inserted Game.."},
        {"ExportRawSavesTitle", "Folder for the raw save images"},
        {"RawSaveSwapOption",
         "EEPROM bytes swapped: each 8-byte block reversed, as some emulators keep them"},
        {"RawSaveSwapNotEeprom",
         "'%s' holds %llu bytes of save memory: only EEPROM saves (512 bytes or 8 KB) come in "
         "the swapped byte order, so it was not swapped or written."},
        {"RawSaveClockDropped",
         "'%s' ends in the %u-byte real-time clock footer that emulators add; it was left out, "
         "and the stored save holds the %u bytes of save memory before it."},
        {"RestoreSaveKeepQuestion",
         "Do you wish to restore\n\nGame :'%s'\nSave : '%s'\n\n(The current game-save will be "
         "kept in your PC Database first..)"},
        {"RestoreKeepFailed",
         "The game cartridge's current save could not be kept, so nothing was written to it."},
        {"RestoreKeepRefused", "Your Kobaltrix refused to read it."},
        {"RestoreKeepUnsupported",
         "The current version of your Kobaltrix firmware cannot read it.\n(To restore without "
         "keeping it, turn off \"Backup Before Restore\".)"},
        {"RestoreKeepNotStored", "It could not be stored in your PC Database."},
        {"CheckingSave", "Checking save..\n%d / %dK done.."},
        {"RestoreDiffers",
         "The game-save read back from the game cartridge differs from the one written (first "
         "at byte %u of %u).\nThe game cartridge does not hold the save you restored."},
        {"RestoreNotReadBack",
         "The game-save was written, but the game cartridge would not give it back to be "
         "checked."},
        {"RestoreVerified",
         "The game-save was restored, read back and found equal to the one written."},
        {"RestoreKept", "The game cartridge's previous save was kept in your PC Database as '%s'."},
        // (end of saves)

        // Texts of the link area.
        {"UsbAccessDenied",
         "Your Kobaltrix (USB id %s) is connected, but this user may not open it.\n"
         "Install the device rule for it as %s and plug the cartridge in again:\n"
         "  kobaltrix-cli udev-rule | sudo tee %s\n"
         "  sudo udevadm control --reload-rules\n"
         "  sudo udevadm trigger"},
        {"CartListShortfall",
         "%d game(s) and %d cheat(s) on your Kobaltrix cannot be shown here (empty games, cheats "
         "without a name, repeated cheats); writing to the cartridge removes them."},
        {"CartListShortfallWrite",
         "Your Kobaltrix holds %d game(s) and %d cheat(s) that cannot be shown here\n(empty "
         "games, cheats without a name, repeated cheats).\nWriting the list removes them from "
         "the cartridge.\n\nWrite the list anyway?"},
        {"RestoreChecksumMismatch",
         "The game-save '%s' is damaged: its data does not match its checksum.\n\nRestore it "
         "anyway?\n(This will erase the current game-save..)"},
        {"RestoreTooLarge",
         "The game-save '%s' holds %u bytes, more than the largest save memory of a GBA "
         "cartridge (%u bytes).\n\nRestore it anyway?\n(This will erase the current "
         "game-save..)"},
        // (end of link)

        // Texts of the online area.
        {"SearchRunning", "Searching the online database for '%s'.."},
        {"SearchFailed", "Could not reach the online database"},
        {"SearchNoMatch", "No games match '%s'"},
        {"SearchOneMatch", "1 game matches '%s'"},
        {"SearchMatches", "%d games match '%s'"},
        {"DownloadCancelledNotice",
         "Download cancelled: %d of the %d saves came in whole and are in your PC Database;\n"
         "nothing is left of the one that was cut short."},
        {"SearchStopping", "Stopping the search for '%s'.."},
        {"SearchCancelled", "Search for '%s' cancelled: only the %d games found so far are listed"},
        {"SearchCancelledNone", "Search for '%s' cancelled before any game was found"},
        {"CancelSearch", "Cancel"},
        {"CancelSearchName", "Cancel the search"},
        {"SearchCodesPlaceholder", "Game name to search the online codes for"},
        {"SearchSavesPlaceholder", "Game name to search the online game-saves for"},
        {"SkinHeaderOnlineCodes", "Codes in the online database"},
        {"SkinHeaderOnlineSaves", "Game-saves in the online database"},
        {"RestoreCutHalfWritten",
         "The link to the cartridge broke while the save was being written: the game's save may "
         "now be half-written. Restore the save again before playing."},
        {"OnlineSettingsRefused", "The online database cannot be searched: %s."},
        {"SaveTooShortToUse",
         "%s holds less than a game's 20-byte identification, so it can never be restored or "
         "exported. It was not stored."},
        {"FirmwareNotSigned",
         "The downloaded firmware is not signed by Morvanta, so it was not written to your "
         "Kobaltrix.\nThe file has been removed."},
        // (end of online)

        // Texts of the delete questions.
        {"DeleteCount", "%d %s in %d %s:"},
        {"DeleteOneGame", "game"},
        {"DeleteManyGames", "games"},
        {"DeleteMore", "and %d more"},
        {"DeleteOneCode", "code"},
        {"DeleteManyCodes", "codes"},
        {"DeleteOneSave", "game-save"},
        {"DeleteManySaves", "game-saves"},

        // Texts of the gui area.
        {"SkinBusyCaption", "Please wait.."},
        {"SkinSplashLine", "Cheat codes and game-saves for your Kobaltrix cartridge"},
        {"SkinHeader181", "Codes on your Kobaltrix"},
        {"SkinHeader182", "Codes in your PC Database"},
        {"SkinHeader183", "Game-saves"},
        {"SkinHeader186", "Game-saves in your PC Database"},
        {"TextNot1252",
         "The %s holds characters that cannot be stored: %s\nPlease type it with other "
         "characters."},
        {"FieldGameName", "game name"},
        {"FieldCodeName", "code name"},
        {"FieldNotes", "notes"},
        {"FieldSearchText", "search text"},
        {"FieldSaveName", "save name"},
        {"ProgressTitle", "Kobaltrix for GBA"},
        // (end of gui)

        // Texts of the views area.
        {"CodesDeleteChecked", "Delete Checked"},
        {"CodesSendChecked", "Send Checked"},
        {"CodesManualEntry", "Manual Entry"},
        {"CodesWebSite", "Web Site"},
        {"SearchTextField", "search text"},
        {"SavesCaptionRestore", "Restore Selected"},
        {"SavesCaptionDownload", "Download Checked"},
        {"SavesCaptionDelete", "Delete Checked"},
        {"SavesCaptionSend", "Send Checked"},
        {"SavesCaptionWebSite", "Web Site"},
        {"SavesFieldSearch", "search text"},
        // (end of views)

        // Texts of the app area.
        {"AppTitle", "Kobaltrix for GBA"},
        {"AppSubtitle", "Cheat codes and game saves for your Kobaltrix"},
        {"AppSearch", "Online search"},
        {"AppCaptionHelp", "Help!"},
        {"AppCaptionUpgrade", "Upgrade"},
        {"AppCaptionCodes", "Codes"},
        {"AppCaptionSaves", "Saves"},
        {"AppCaptionCartridge", "Kobaltrix"},
        {"AppCaptionPc", "PC Database"},
        {"AppCaptionOnline", "Online"},
        {"AppNameClose", "Close"},
        {"AppNameMinimize", "Minimize"},
        {"AppViewCodes", "Cheat codes"},
        {"AppViewSaves", "Game saves"},
        {"AppSourceCartridge", "On your Kobaltrix"},
        {"AppSourcePc", "In your PC Database"},
        {"AppSourceOnline", "In the online database"},
        {"AppStatCartCheats", "Cheats:"},
        {"AppStatCartGames", "Games:"},
        {"AppStatCartUsed", "Used %:"},
        {"AppStatPcCheats", "Cheats:"},
        {"AppStatPcSaves", "Saves:"},
        {"AppStatPcGames", "Games:"},
        {"AppStatPcFree", "Disk free %:"},
        {"AppStatOnlineCheats", "Cheats:"},
        {"AppStatOnlineSaves", "Saves:"},
        {"AppStatOnlineGames", "Games:"},
        {"AppStatSavesHint", "Press Kobaltrix above to back up the save of the inserted game"},
        {"AppProgressTitle", "Kobaltrix for GBA"},
        {"AppHelpMissing", "The help pages of Kobaltrix for GBA could not be opened."},
        // What the window says once an operation has ended, from its outcome: what was done,
        // or in one sentence a refusal or failure no message of the Parts tells.
        {"CodesBackedUpNotice", "Checked codes backed up to your PC Database: %u."},
        {"CodesWrittenNotice", "Your Kobaltrix holds the new code list (games: %u, cheats: %u)."},
        {"SaveBackedUpNotice", "The game-save \"%s\" of %s is backed up to your PC Database."},
        {"SaveRestoredNotice", "The game-save \"%s\" of %s is restored to the game cartridge."},
        {"ReadCartBeforeRestore",
         "The list of codes on your Kobaltrix has not been read yet,\nand writing without it "
         "would lose the codes it holds.\n\nRead the list now, then restore the checked codes "
         "to it?"},
        {"RestoreNotDoneUnread",
         "The checked codes were not restored:\nthe list of codes could not be read from your "
         "Kobaltrix."},
        {"FirmwareDoneNotice", "The firmware upgrade is done."},
        {"FirmwareDoneVersionNotice",
         "The firmware upgrade is done: your Kobaltrix now runs firmware version %u."},
        {"OperationBrokeOff", "The operation broke off unexpectedly; nothing more was done."},
        {"BackupNoGame", "No game cartridge is inserted: nothing was backed up."},
        {"BackupReadRefused",
         "The cartridge refused to read the game's save: nothing was backed up."},
        {"BackupSizeImpossible",
         "The cartridge reported a save of %u bytes, a size no game cartridge has: nothing was "
         "stored."},
        {"RestoreNoGame", "No game cartridge is inserted: the save was not restored."},
        {"RestoreWriteRefused",
         "The cartridge refused to write the save: the game cartridge's save is unchanged."},
        {"RestoreNoneSelected", "No game-save is selected: nothing was restored."},
        {"CodeListReadRefused", "The cartridge refused to send its code list."},
        {"CodeListWriteRefused",
         "The cartridge refused the new code list; it still holds its old one."},
        {"FirmwareNotReached", "The cartridge could not be reached: its firmware was not changed."},
        {"FirmwareBrokeOff",
         "The firmware was not completely written to your Kobaltrix. Keep it connected and run "
         "the upgrade again from the saved firmware file: %s"},
        {"FirmwareNotTaken",
         "Your Kobaltrix did not take the new firmware. Keep it connected and run the upgrade "
         "again from the saved firmware file: %s"},
        {"FirmwareNotProgrammed", "The new firmware was not programmed."},
        {"FirmwareWrongLength", "'%s' is not a firmware upgrade file: nothing was programmed."},
        {"SavesDeletedNotice", "Game-saves deleted from your PC Database: %d."},
        {"SavesSentNotice", "Game-saves copied: %d, into %s."},
        {"SavesImportedNotice", "Game-save files imported into your PC Database: %d of %d."},
        {"SavesDownloadedNotice", "Game-saves downloaded to your PC Database: %d."},
        {"CodesDeletedNotice", "Codes deleted from your PC Database: %u."},
        {"CodesSentNotice", "Codes written: %u, to %s."},
        {"CodesImportedNotice", "Codes imported into your PC Database: %u, of %u games."},
        {"CodesDownloadedNotice", "Checked codes saved in your PC Database: %u."},
        {"CodeAddedNotice", "The code \"%s\" of %s is added to your PC Database."},
        {"UpgradeUpToDate", "Kobaltrix for GBA and your Kobaltrix's firmware are up to date."},
        {"UpgradeUnreachable",
         "Could not reach the version server to look for upgrades.\nPlease try again later."},
        {"OpenByHand", "Open this in a web browser by hand:"},
        {"WebSiteNoBrowser", "No web browser could be started for the Kobaltrix web site."},
        {"AppPathTooLong",
         "The file's path is too long to hand to the running Kobaltrix for GBA; open it "
         "from there."},
        // (end of app)
    };
    // Element references of an unordered_map stay valid as long as the element is not erased, and
    // this const table is never modified, so references returned by NamedString stay usable for
    // the whole run.
    return table;
}

// The single empty string returned for every miss by both lookups. It has namespace scope so the
// reference returned to the caller outlives the call, which a local or temporary string would not.
const std::string kEmpty;

}  // namespace

// Looks an id up in the ordered map, in logarithmic time over the number of entries.
const std::string& LoadString(int id) {
    const auto& table = NumericTable();
    auto found = table.find(id);
    // A miss returns kEmpty instead of throwing or inserting, so the table never grows. No text in
    // either table is empty, so an empty result means the id is not in the table.
    return found == table.end() ? kEmpty : found->second;
}

// Looks a name up in the hash table, in average constant time.
const std::string& NamedString(const std::string& key) {
    const auto& table = NamedTable();
    auto found = table.find(key);
    // A miss returns the same shared kEmpty, so an unknown or misspelt key shows as blank text
    // rather than an error.
    return found == table.end() ? kEmpty : found->second;
}

// Formats in two passes: it first measures the result without writing anything, then writes into a
// string allocated to exactly that size.
std::string FormatTextV(const char* format, va_list args) {
    va_list copy;
    // vsnprintf consumes the argument list it reads, so the measuring pass works on a copy and
    // leaves args untouched for the writing pass.
    va_copy(copy, args);
    // With a null buffer and a size of zero, vsnprintf writes nothing and returns the number of
    // characters the result needs, not counting the terminating null.
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // Zero means the formatted result is empty, and a negative value means formatting failed; both
    // give an empty string, and no second pass is made.
    if (needed <= 0) {
        return std::string();
    }
    // One extra byte is allocated for the null that vsnprintf always writes. For example, "%d /
    // %d" with 3 and 10 gives needed 6 ("3 / 10"), so the buffer holds 7 characters.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    // This pass reads args itself, so once it returns, the caller's list has been used up and may
    // only be ended with va_end, never read again.
    std::vsnprintf(out.data(), out.size(), format, args);
    // Cuts the written null off the string's length, so size() equals the formatted text: 6 in the
    // example above.
    out.resize(static_cast<size_t>(needed));
    return out;
}

// Variadic front end that gathers the arguments and delegates to FormatTextV. The header's printf
// format attribute lets GCC and Clang check the arguments against a literal format string, but not
// against a text fetched from the tables.
std::string FormatText(const char* format, ...) {
    va_list args;
    // va_start must be matched by va_end on the same path. The result is stored first so that
    // va_end runs before the function returns.
    va_start(args, format);
    std::string out = FormatTextV(format, args);
    va_end(args);
    return out;
}

// Copies a numeric text and turns each "&&" into a single '&'. Every other character, a lone
// ampersand included, is kept unchanged.
std::string TooltipText(int id) {
    std::string text = LoadString(id);
    std::string out;
    // Traced examples: "A && B" gives "A & B", "&&&" gives "&&" (one pair plus a lone ampersand),
    // and "&&&&" gives "&&".
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // i + 1 is checked against the size before text[i + 1] is read, so a trailing '&' is kept
        // without reading past the end. Only the first '&' of a pair has been appended at this
        // point.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') {
            // Skipping past the second '&' means it starts no new pair with a following ampersand,
            // which is why "&&&&" collapses to exactly two ampersands.
            ++i;
        }
    }
    // An unknown id gives an empty tooltip, because LoadString returns the empty string and the
    // loop then runs zero times.
    return out;
}

}  // namespace kx
