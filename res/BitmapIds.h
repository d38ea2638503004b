#pragma once
// The numbers of the program's pictures (the skin draws each, or "<number>.png" in the skin
// folder replaces it), each named after what it shows. Buttons come in threes: normal, under
// the mouse, pressed.

#include <array>

namespace kx::Bmp {

// Title bar and main window.
inline constexpr int CloseNormal = 218;
inline constexpr int CloseHover = 217;
inline constexpr int ClosePressed = 216;
inline constexpr int MinimizeNormal = 224;
inline constexpr int MinimizeHover = 223;
inline constexpr int MinimizePressed = 222;
inline constexpr int HelpNormal = 221;
inline constexpr int HelpHover = 220;
inline constexpr int HelpPressed = 219;
inline constexpr int UpgradeNormal = 142;
inline constexpr int UpgradeHover = 141;
inline constexpr int UpgradePressed = 140;
inline constexpr int MainWindowTop = 152;
inline constexpr int CodesViewLower = 153;
inline constexpr int SavesViewLower = 154;
inline constexpr int Splash = 161;  // also the window icon

// View buttons: the selected view shows one picture whatever the mouse does.
inline constexpr int CodesViewSelected = 237;
inline constexpr int CodesViewNormal = 243;
inline constexpr int CodesViewHover = 242;
inline constexpr int CodesViewPressed = 241;
inline constexpr int SavesViewSelected = 244;
inline constexpr int SavesViewNormal = 240;
inline constexpr int SavesViewHover = 239;
inline constexpr int SavesViewPressed = 238;

// Source buttons; the cartridge's has one look for each view.
inline constexpr int CartridgeCodesNormal = 230;
inline constexpr int CartridgeCodesHover = 229;
inline constexpr int CartridgeCodesPressed = 228;
inline constexpr int CartridgeSavesNormal = 233;
inline constexpr int CartridgeSavesHover = 232;
inline constexpr int CartridgeSavesPressed = 231;
inline constexpr int PcDatabaseNormal = 236;
inline constexpr int PcDatabaseHover = 235;
inline constexpr int PcDatabasePressed = 234;
inline constexpr int OnlineNormal = 227;
inline constexpr int OnlineHover = 226;
inline constexpr int OnlinePressed = 225;

// Command buttons of the codes and saves views.
inline constexpr int BackupNormal = 190;
inline constexpr int BackupHover = 189;
inline constexpr int BackupPressed = 188;
inline constexpr int RestoreNormal = 209;
inline constexpr int RestoreHover = 208;
inline constexpr int RestorePressed = 215;
inline constexpr int DownloadNormal = 196;
inline constexpr int DownloadHover = 195;
inline constexpr int DownloadPressed = 194;
inline constexpr int DeleteNormal = 193;
inline constexpr int DeleteHover = 192;
inline constexpr int DeletePressed = 191;
inline constexpr int SendNormal = 212;
inline constexpr int SendHover = 211;
inline constexpr int SendPressed = 210;
inline constexpr int ManualEntryNormal = 198;
inline constexpr int ManualEntryHover = 205;
inline constexpr int ManualEntryPressed = 204;
inline constexpr int ImportCodesNormal = 203;
inline constexpr int ImportCodesHover = 202;
inline constexpr int ImportCodesPressed = 201;
inline constexpr int ImportSavesNormal = 260;
inline constexpr int ImportSavesHover = 261;
inline constexpr int ImportSavesPressed = 262;
inline constexpr int WebSiteNormal = 207;
inline constexpr int WebSiteHover = 214;
inline constexpr int WebSitePressed = 213;
inline constexpr int SearchNormal = 247;
inline constexpr int SearchHover = 246;
inline constexpr int SearchPressed = 245;

// Message box buttons: up and down.
inline constexpr int OkUp = 359;
inline constexpr int OkDown = 358;
inline constexpr int YesUp = 363;
inline constexpr int YesDown = 362;
inline constexpr int CancelUp = 355;
inline constexpr int CancelDown = 354;
inline constexpr int NoUp = 357;
inline constexpr int NoDown = 356;
inline constexpr int RetryUp = 361;
inline constexpr int RetryDown = 360;

// Page headers and grounds.
inline constexpr int CartCodesHeader = 181;
inline constexpr int PcCodesHeader = 182;
inline constexpr int SavesViewHeader = 183;
inline constexpr int PcSavesHeader = 186;
inline constexpr int OnlineCodesHeader = 177;
inline constexpr int OnlineSavesHeader = 178;
inline constexpr int OnlineCodesGround = 180;
inline constexpr int OnlineSavesGround = 184;
inline constexpr int Separator = 179;
inline constexpr int SecondSeparator = 327;  // drawn like Separator; no window shows it

// Lists: the games lists are blue, the lists of cheats and saves beside them green.
inline constexpr int GamesListGround = 334;
inline constexpr int GamesListTrack = 335;
inline constexpr int ItemsListGround = 365;
inline constexpr int ItemsListTrack = 366;
inline constexpr int BoxUnchecked = 251;
inline constexpr int BoxPartlyChecked = 252;
inline constexpr int BoxChecked = 253;

// Scroll bar pieces.
inline constexpr int ArrowUp = 343;
inline constexpr int ArrowUpPressed = 342;
inline constexpr int ArrowDown = 333;
inline constexpr int ArrowDownPressed = 332;
inline constexpr int ThumbTop = 339;
inline constexpr int ThumbTopDragged = 338;
inline constexpr int ThumbMiddle = 341;
inline constexpr int ThumbMiddleDragged = 340;
inline constexpr int ThumbBottom = 337;
inline constexpr int ThumbBottomDragged = 336;

// The message box: its frame and its picture.
inline constexpr int FrameTopLeft = 351;
inline constexpr int FrameTopRight = 352;
inline constexpr int FrameBottomLeft = 345;
inline constexpr int FrameBottomRight = 346;
inline constexpr int FrameTop = 353;
inline constexpr int FrameBottom = 347;
inline constexpr int FrameLeft = 349;
inline constexpr int FrameRight = 350;
inline constexpr int MessagePicture = 348;

// The download, progress and busy windows: their grounds and their animations' frames in the
// order they are shown.
inline constexpr int DownloadGround = 265;
inline constexpr int ProgressGround = 314;
inline constexpr int BusyGround = 417;
inline constexpr std::array<int, 34> DownloadFrames = {
    266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281, 282,
    283, 284, 285, 286, 287, 288, 289, 290, 291, 398, 392, 393, 394, 395, 396, 397, 391};
inline constexpr std::array<int, 34> ProgressFrames = {
    308, 301, 302, 303, 304, 305, 306, 307, 300, 313, 310, 311, 312, 309, 380, 372, 373,
    374, 375, 376, 377, 378, 379, 371, 381, 382, 383, 384, 385, 386, 387, 388, 389, 390};
inline constexpr std::array<int, 16> BusyFrames = {401, 402, 403, 404, 405, 406, 407, 408,
                                                   409, 416, 411, 412, 413, 414, 415, 410};

// The connection meter of the main window, from empty to full.
inline constexpr std::array<int, 8> MeterLevels = {326, 320, 321, 322, 323, 324, 325, 319};

}  // namespace kx::Bmp
