"""The journeys: what a user does in the program's first minutes, each a test of its own.

Each journey gets a fresh world (kxworld.World): the virtual cartridge holds "Starfall Racer"
and "Dungeon Quest" with "STARFALL RCR" inserted behind it; the PC database holds "Starfall
Racer" and "Meadow Farm"; the save store holds saves of "Dungeon Quest" and "Pocket Knights";
the local web site offers online saves, codes and a newer firmware.
"""

import os
import shutil
import subprocess
import time

import kxdriver
import kxworld
from kxdriver import Driver
from kxworld import (CAPTION_BACKUP, CAPTION_CARTRIDGE, CAPTION_CODES, CAPTION_DOWNLOAD,
                     CAPTION_ONLINE, CAPTION_PC, CAPTION_RESTORE, CAPTION_SAVES, CAPTION_SEARCH,
                     CAPTION_SEND, CAPTION_UPGRADE, JourneyFailed, log, wait_for)

_programs = []


def start(world, args=(), cwd=None):
    process = kxworld.start_program(world, args, cwd)
    _programs.append(process)
    driver = Driver(world, process, os.path.join(world.dir, "shots"))
    driver.step_done("started")
    return driver


def stop_programs():
    for process in _programs:
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()


def close_program(driver):
    """Closes the program with its own Close button and waits for it to end."""
    driver.press("Close")
    code = wait_for("the program to end", lambda: driver.process.poll() is not None, timeout=30)
    if driver.process.returncode != 0:
        raise JourneyFailed("the program ended with %d" % driver.process.returncode)
    return code


def expect(condition, message):
    if not condition:
        raise JourneyFailed(message)


def read_cartridge(d):
    """The codes view's cartridge source: its list is read, the progress window shows."""
    before = d.world.trace_lines()
    d.press(CAPTION_CARTRIDGE)
    wait_for("the cartridge to be asked", lambda: d.world.trace_lines() > before, timeout=30)
    d.wait_idle()
    d.wait_list("Games", lambda texts: "Starfall Racer" in texts, "filled from the cartridge")
    d.step_done("cartridge-read")


# Start with a filled PC database and store: the lists show them in both views at once.
def journey_startup_lists(world):
    d = start(world)
    log("main window tree:\n" + d.describe_tree())
    games = d.wait_list("Games", lambda t: "Meadow Farm" in t, "showing the PC database",
                        timeout=10)
    expect("Starfall Racer" in games, "PC database list lacks Starfall Racer: %r" % games)
    d.select("Games", "Meadow Farm")
    d.wait_list("Cheats", lambda t: "Max Seeds" in t, "showing Meadow Farm's cheats")
    d.step_done("codes-view-filled")
    d.press(CAPTION_SAVES)
    d.wait_list("Games", lambda t: "Dungeon Quest" in t and "Pocket Knights" in t,
                "showing the save store", timeout=10)
    d.step_done("saves-view-filled")
    close_program(d)


# Read the cartridge, tick a game, back it up: it is in the PC database list and in the file.
# Then the saves view and back: the cartridge is read again.
def journey_cartridge_backup(world):
    d = start(world)
    read_cartridge(d)
    d.toggle("Games", "Dungeon Quest")
    d.step_done("ticked")
    d.press(CAPTION_BACKUP)
    d.wait_idle()
    d.step_done("backed-up")
    wait_for("Dungeon Quest in PCDatabase.qbc", lambda: "Dungeon Quest" in world.pc_database())
    expect(world.pc_database()["Dungeon Quest"] == ["Max Gold", "Walk Through Walls"],
           "PCDatabase.qbc holds %r" % world.pc_database())
    d.press(CAPTION_PC)
    d.wait_list("Games", lambda t: "Dungeon Quest" in t, "showing the backed-up game")
    d.step_done("pc-database-list")

    # Coming back to the codes view on the cartridge source reads the cartridge again.
    d.press(CAPTION_CARTRIDGE)
    d.wait_idle()
    d.wait_list("Games", lambda t: "Starfall Racer" in t, "filled from the cartridge")
    d.press(CAPTION_SAVES)
    d.wait_idle()
    d.step_done("saves-view")
    before = world.trace_lines()
    d.press(CAPTION_CODES)
    wait_for("the cartridge to be read again on coming back",
             lambda: world.trace_lines() > before, timeout=20)
    d.wait_idle()
    d.wait_list("Games", lambda t: "Starfall Racer" in t, "read again")
    d.step_done("codes-view-again")
    close_program(d)


# Restore checked codes from the PC database: they are in the cartridge's state.
def journey_restore_codes(world):
    d = start(world)
    read_cartridge(d)
    d.press(CAPTION_PC)
    d.wait_list("Games", lambda t: "Meadow Farm" in t, "showing the PC database")
    d.toggle("Games", "Meadow Farm")
    d.step_done("ticked")
    d.press(CAPTION_RESTORE)
    d.wait_idle(timeout=90)
    d.step_done("restored")
    close_program(d)
    cart = world.cli_json("cart", "codes", "read")
    names = [g["name"] for g in cart["games"]]
    expect("Meadow Farm" in names, "the cartridge holds %r" % names)


# Keyboard only: reach the cartridge source, tick a game and back it up without the mouse.
def journey_keyboard_backup(world):
    d = start(world)
    d.tab_to("push button", CAPTION_CARTRIDGE)
    d.shot("focus-on-cartridge")
    before = world.trace_lines()
    d.key("space")
    wait_for("the cartridge to be asked", lambda: world.trace_lines() > before, timeout=30)
    d.wait_idle()
    d.wait_list("Games", lambda t: "Dungeon Quest" in t, "filled from the cartridge")
    d.tab_to("list", "Games")
    texts = d.list_texts("Games")
    for _ in range(len(texts)):
        if d.is_selected("Games", "Dungeon Quest"):
            break
        d.key("Down")
    expect(d.is_selected("Games", "Dungeon Quest"), "arrow keys never reached Dungeon Quest")
    d.key("space")
    wait_for("Dungeon Quest checked by Space", lambda: d.is_checked("Games", "Dungeon Quest"))
    d.step_done("ticked-by-space")
    d.tab_to("push button", CAPTION_BACKUP)
    d.step_done("focus-on-backup")
    d.key("Return")
    d.wait_idle()
    wait_for("Dungeon Quest in PCDatabase.qbc", lambda: "Dungeon Quest" in world.pc_database())
    d.step_done("backed-up")
    close_program(d)


# A second copy started with a file in another folder hands it over; the running copy merges
# that file, not one of the same name in its own working folder.
def journey_second_copy(world):
    home_folder = os.path.join(world.dir, "first")
    other_folder = os.path.join(world.dir, "second")
    os.makedirs(home_folder)
    os.makedirs(other_folder)
    # The file the user means, and another of the same name where the first copy runs.
    shutil.copy(os.path.join(world.demo, "pc-codes.qbc"), os.path.join(home_folder, "x.qbc"))
    shutil.copy(os.path.join(world.demo, "more-codes.qbc"), os.path.join(other_folder, "x.qbc"))
    d = start(world, cwd=home_folder)
    second = subprocess.run([world.tool("kobaltrix"), "--nologo", "x.qbc"], cwd=other_folder,
                            capture_output=True, text=True, timeout=60)
    expect(second.returncode == 0, "the second copy ended with %d: %s" %
           (second.returncode, second.stderr))
    d.wait_list("Games", lambda t: "Comet Pinball" in t, "showing the handed-over file")
    d.step_done("handed-over")
    expect("Comet Pinball" in world.pc_database(), "PCDatabase.qbc lacks the file's game")

    # A path too long for the hand-over is reported in a message box by the second copy.
    deep = os.path.join(other_folder, *(["a" * 60] * 5))
    os.makedirs(deep)
    shutil.copy(os.path.join(world.demo, "more-codes.qbc"), os.path.join(deep, "y.qbc"))
    long_copy = subprocess.Popen([world.tool("kobaltrix"), "--nologo", "y.qbc"], cwd=deep,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _programs.append(long_copy)
    box = wait_for("the second copy's message box", lambda: second_copy_box(long_copy),
                   timeout=30)
    d.shot("path-too-long")
    kxworld.xdotool("windowactivate", "--sync", box)
    kxworld.xdotool("key", "--window", box, "Return")
    wait_for("the second copy to end", lambda: long_copy.poll() is not None, timeout=20)
    expect(long_copy.returncode == 1, "the second copy ended with %d" % long_copy.returncode)
    close_program(d)


def second_copy_box(process):
    for window in kxworld.stacking_order():
        if kxworld.window_pid(window) == process.pid:
            return window
    return None


# Back up the inserted game's save, then restore it to the cartridge.
def journey_save_backup_restore(world):
    d = start(world)
    d.press(CAPTION_SAVES)
    d.wait_list("Games", lambda t: "Dungeon Quest" in t, "showing the save store")
    before = world.trace_lines()
    d.press(CAPTION_CARTRIDGE)
    wait_for("the cartridge to be asked", lambda: world.trace_lines() > before, timeout=30)
    d.wait_idle(timeout=90)
    d.step_done("backed-up")
    store = wait_for("a new save in the store",
                     lambda: [g for g in world.save_store() if g not in
                              ("Dungeon Quest", "Pocket Knights")], timeout=20)
    game = store[0]
    d.wait_list("Games", lambda t: game in t, "showing the backed-up save's game")
    d.select("Games", game)
    saves = d.wait_list("Saves", lambda t: t, "showing the game's saves")
    d.select("Saves", saves[0])
    before = world.trace_lines()
    d.press("Restore Selected")
    # Any question on the way (each checked against the rule) is answered as a user would.
    end = time.monotonic() + 90
    while time.monotonic() < end:
        questions = d.dialogs()
        if questions:
            d.shot("question")
            d.check_rule()
            box = questions[0]
            log("question: %s" % d.dialog_text(box))
            names = [kxdriver.name_of(b) for b in d.find_all("push button", root=box)]
            d.answer(box, "Yes" if "Yes" in names else "OK")
            continue
        if d.main_enabled() and world.trace_lines() > before + 10:
            break
        time.sleep(0.3)
    expect(world.trace_lines() > before + 10, "nothing was written to the cartridge")
    d.wait_idle(timeout=30)
    d.step_done("restored")
    close_program(d)


def cartridge_save(world):
    """The save memory of the game behind the virtual cartridge, as its state file holds it."""
    with open(os.path.join(world.demo, "cart.state")) as f:
        for line in f:
            if line.startswith("save "):
                return bytes.fromhex(line[5:].strip())
    raise JourneyFailed("the cartridge's state holds no save")


# Restore a stored save onto the inserted game: the game cartridge's previous save is kept in
# the store first, listed at once, and holds exactly what the game cartridge held.
def journey_restore_keeps_previous_save(world):
    # A save of the inserted game from elsewhere (an emulator's raw image) to restore.
    image = bytes((i * 11 + 5) & 0xFF for i in range(8192))
    raw = os.path.join(world.dir, "emulator.sav")
    with open(raw, "wb") as f:
        f.write(image)
    world.cli("saves", "import-raw", raw, "--cartridge", "--name", "From the emulator")
    previous = cartridge_save(world)
    expect(previous != image, "the cartridge already holds the image")
    d = start(world)
    d.press(CAPTION_SAVES)
    d.wait_list("Games", lambda t: "STARFALL RCR" in t, "showing the save store")
    d.select("Games", "STARFALL RCR")
    d.wait_list("Saves", lambda t: t == ["From the emulator"], "showing the game's save")
    d.select("Saves", "From the emulator")
    d.press("Restore Selected")
    box = d.wait_dialog("will be kept in your PC Database first", timeout=60)
    d.answer(box, "Yes")
    d.wait_idle(timeout=90)
    d.step_done("restored")
    saves = d.wait_list("Saves", lambda t: len(t) == 2, "listing the kept save at once")
    store = world.cli_json("saves", "store", os.path.join(world.program_dir, "SavedGames"))
    kept = [s for g in store["games"] if g["name"] == "STARFALL RCR" for s in g["saves"]
            if s["name"] != "From the emulator"]
    expect(len(kept) == 1, "the previous save was not kept: %r" % store)
    expect(kept[0]["name"] in saves, "the kept save is not listed: %r" % saves)
    d.step_done("kept-save-listed")
    out = os.path.join(world.dir, "kept.sav")
    world.cli("saves", "export-raw", kept[0]["path"], out)
    with open(out, "rb") as f:
        expect(f.read() == previous, "the kept save differs from the cartridge's previous one")
    wait_for("the restored save on the cartridge", lambda: cartridge_save(world) == image,
             timeout=20)
    close_program(d)


# Search online saves, download a checked one; a file the site no longer has is reported by
# name and the download window closes.
def journey_online_save(world):
    d = start(world)
    d.press(CAPTION_SAVES)
    d.press(CAPTION_ONLINE)
    field = d.find("text", "Search saves")
    d.click(field)
    d.type_text("Pocket")
    d.press(CAPTION_SEARCH)
    d.wait_list("Games", lambda t: "Pocket Knights" in t, "showing the search's results")
    d.step_done("search-results")
    d.toggle("Games", "Pocket Knights")
    # The site has lost the file meanwhile: the download must end, not hang.
    with open(os.path.join(world.demo, "www", ".faults"), "w") as f:
        f.write("/saves/knights-100.qbs 404\n")
    d.press(CAPTION_DOWNLOAD)
    box = d.wait_dialog("knights-100", timeout=60)
    d.answer(box, "OK")
    d.wait_idle(timeout=30)
    d.step_done("failed-download-closed")
    os.remove(os.path.join(world.demo, "www", ".faults"))
    # A save the store does not have yet comes in whole.
    field = d.find("text", "Search saves")
    d.click(field)
    kxworld.xdotool("key", "--clearmodifiers", "ctrl+a")
    d.type_text("Starfall")
    d.press(CAPTION_SEARCH)
    d.wait_list("Games", lambda t: t == ["Starfall Racer"], "showing the new search's results")
    d.toggle("Games", "Starfall Racer")
    d.press(CAPTION_DOWNLOAD)
    d.wait_idle(timeout=60)
    wait_for("the downloaded saves in the store",
             lambda: len(world.save_store().get("Starfall Racer", [])) == 2, timeout=30)
    d.step_done("downloaded")
    close_program(d)


# The firmware upgrade from the offer to the final question: the offer and the final question
# are each the top window and have the focus; the cartridge then reports the new version.
def journey_firmware_upgrade(world):
    old = world.cli_json("cart", "version")["firmwareVersion"]
    d = start(world)
    d.press(CAPTION_UPGRADE)
    offer = d.wait_dialog("irmware", timeout=60)
    d.answer(offer, "Yes")
    # Where to keep the file: the offered place is taken as it is.
    chooser = wait_for("the file chooser", lambda: d.dialogs(), timeout=30)[0]
    d.shot("file-chooser")
    d.check_rule()
    d.key("Return")
    final = d.wait_dialog("DO NOT PROGRAM", timeout=120)
    d.answer(final, "Yes")
    d.wait_idle(timeout=180)
    d.step_done("flashed")
    close_program(d)
    new = world.cli_json("cart", "version")["firmwareVersion"]
    expect(new != old, "the firmware version is still %r" % old)


# Sending saves by e-mail leaves the window working while the mail program runs; its failure is
# still reported.
def journey_mail_keeps_window(world):
    fake = os.path.join(world.bin, "xdg-email")
    with open(fake, "w") as f:
        f.write("#!/bin/sh\nsleep 6\nexit 3\n")
    os.chmod(fake, 0o755)
    d = start(world)
    d.press(CAPTION_SAVES)
    d.wait_list("Games", lambda t: "Dungeon Quest" in t, "showing the save store")
    d.toggle("Games", "Dungeon Quest")
    d.press(CAPTION_SEND)
    time.sleep(1.0)  # the pop-up menu opens under the pointer
    d.shot("send-menu")
    d.key("Down", "Return")  # the first item, "Email"
    sent = time.monotonic()
    # While the mail program still runs, the window takes commands.
    d.wait_idle(timeout=4)
    d.press(CAPTION_CODES)
    d.wait_list("Games", lambda t: "Meadow Farm" in t, "the codes view, while mail runs",
                timeout=4)
    expect(time.monotonic() - sent < 5.5, "the window waited for the mail program")
    d.step_done("window-works-while-mailing")
    box = d.wait_dialog("Mail", timeout=30)
    d.answer(box, "OK")
    d.step_done("mail-failure-reported")
    close_program(d)


# Closing during a search ends the program cleanly.
def journey_close_during_search(world):
    d = start(world)
    d.press(CAPTION_ONLINE)
    field = d.find("text", "Search codes")
    d.click(field)
    d.type_text("a")
    d.press(CAPTION_SEARCH)
    d.press("Close")
    wait_for("the program to end", lambda: d.process.poll() is not None, timeout=30)
    expect(d.process.returncode == 0, "the program ended with %d" % d.process.returncode)


def expect_no_success(d, when):
    shown = d.success_notices()
    expect(not shown, "a notice of work done shows %s: %r" % (when, shown))


def wait_idle_watching(d, timeout):
    """wait_idle, looking at the notices all the while: none may say that work was done."""
    end = time.monotonic() + timeout
    while not d.main_enabled():
        expect_no_success(d, "while the operation runs")
        if time.monotonic() > end:
            raise JourneyFailed("timed out waiting for the main window to be enabled")
        time.sleep(0.3)
    d.wait_idle(timeout=30)
    expect_no_success(d, "once the operation has ended")


# No game cartridge behind the Kobaltrix: the backup and the restore of a save each say so, no
# notice of work done appears, the store and the cartridge stay as they were.
def journey_no_game_save(world):
    world.restart_cartridge("--no-game")
    store = world.save_store()
    cart = world.cart_state_bytes()
    d = start(world)
    d.press(CAPTION_SAVES)
    d.wait_list("Games", lambda t: "Dungeon Quest" in t, "showing the save store")
    before = world.trace_lines()
    d.press(CAPTION_CARTRIDGE)
    wait_for("the cartridge to be asked", lambda: world.trace_lines() > before, timeout=30)
    wait_idle_watching(d, 90)
    d.wait_notice("No game cartridge is inserted: nothing was backed up.")
    expect_no_success(d, "after the backup")
    d.step_done("backup-refused")
    expect(world.save_store() == store, "the save store changed: %r" % world.save_store())

    d.select("Games", "Dungeon Quest")
    saves = d.wait_list("Saves", lambda t: t, "showing the game's saves")
    d.select("Saves", saves[0])
    before = world.trace_lines()
    d.press("Restore Selected")
    wait_for("the cartridge to be asked", lambda: world.trace_lines() > before, timeout=30)
    wait_idle_watching(d, 90)
    d.wait_notice("No game cartridge is inserted: the save was not restored.")
    expect_no_success(d, "after the restore")
    d.step_done("restore-refused")
    close_program(d)
    expect(world.save_store() == store, "the save store changed: %r" % world.save_store())
    expect(world.cart_state_bytes() == cart, "the cartridge's state changed")


# The cartridge refuses the new code list (command 13): the window says so, no notice of work
# done appears, and the cartridge still holds its old list.
def journey_refused_code_list(world):
    world.restart_cartridge("--refuse", "13")
    old = [g["name"] for g in world.cli_json("cart", "codes", "read")["games"]]
    d = start(world)
    read_cartridge(d)
    d.press(CAPTION_PC)
    d.wait_list("Games", lambda t: "Meadow Farm" in t, "showing the PC database")
    d.toggle("Games", "Meadow Farm")
    d.step_done("ticked")
    d.press(CAPTION_RESTORE)
    wait_idle_watching(d, 90)
    d.wait_notice("The cartridge refused the new code list; it still holds its old one.")
    expect_no_success(d, "after the refused write")
    d.step_done("write-refused")
    close_program(d)
    now = [g["name"] for g in world.cli_json("cart", "codes", "read")["games"]]
    expect(now == old, "the cartridge's list changed from %r to %r" % (old, now))
    expect("Meadow Farm" not in now, "the cartridge holds Meadow Farm")


# The link falls silent after 100 packets of a firmware write: the program says the firmware
# was not completely written and what to do; no notice of work done; the version is unchanged.
def journey_flash_broken_off(world):
    old = world.cli_json("cart", "version")["firmwareVersion"]
    firmware = os.path.join(world.dir, "Upgrade.kxu")
    shutil.copy(os.path.join(world.demo, "www", "KobaltrixROM.kxu"), firmware)
    world.restart_cartridge("--stop-after", "100")
    before = world.trace_lines()
    d = start(world, args=[firmware])
    box = d.wait_dialog("not completely written", timeout=120)
    text = d.dialog_text(box)
    log("the message: %s" % text)
    for words in ("Keep it connected", "run the upgrade again", "Upgrade.kxu"):
        expect(words in text, "the message lacks '%s': %r" % (words, text))
    expect(world.trace_lines() > before + 50, "the flash never started")
    expect_no_success(d, "with the message open")
    d.answer(box, "OK")
    wait_idle_watching(d, 60)
    time.sleep(1.0)
    expect_no_success(d, "after the message")
    d.step_done("flash-broken-off")
    close_program(d)
    world.restart_cartridge()
    new = world.cli_json("cart", "version")["firmwareVersion"]
    expect(new == old, "the firmware version changed from %r to %r" % (old, new))


# A version server that takes the request and never answers: Close during the search ends the
# program at once, and the program started again right after comes up with a window of its own
# instead of handing over to a copy that is still closing.
def journey_close_silent_server(world):
    with open(os.path.join(world.demo, "www", ".faults"), "w") as f:
        f.write("/KobaltrixGBA.txt mute\n")
    d = start(world)
    d.press(CAPTION_ONLINE)
    field = d.find("text", "Search codes")
    d.click(field)
    d.type_text("a")
    d.press(CAPTION_SEARCH)
    wait_for("the search to ask for the version file",
             lambda: "/KobaltrixGBA.txt" in requests_made(world), timeout=20)
    time.sleep(1.0)
    d.shot("search-waiting")
    pressed = time.monotonic()
    d.press("Close")
    wait_for("the program to end", lambda: d.process.poll() is not None, timeout=5)
    took = time.monotonic() - pressed
    log("the program ended %.2f s after Close" % took)
    expect(d.process.returncode == 0, "the program ended with %d" % d.process.returncode)
    again = start(world)
    again.wait_list("Games", lambda t: "Meadow Farm" in t, "the new copy's PC database",
                    timeout=20)
    again.step_done("started-again")
    close_program(again)


def requests_made(world):
    try:
        with open(os.path.join(world.demo, "www", ".requests")) as f:
            return f.read()
    except FileNotFoundError:
        return ""


# "Restore Checked" on a fresh start, before the cartridge's list was read: the program asks to
# read it first. No leaves everything as it was; Yes reads the list, shows it, then writes the
# checked codes to the cartridge.
def journey_restore_unread(world):
    d = start(world)
    d.wait_list("Games", lambda t: "Meadow Farm" in t, "showing the PC database", timeout=10)
    d.toggle("Games", "Meadow Farm")
    before = world.trace_lines()
    d.press(CAPTION_RESTORE)
    box = d.wait_dialog("has not been read")
    d.answer(box, "No")
    d.wait_idle()
    time.sleep(1.0)
    expect(world.trace_lines() == before, "the cartridge was asked after No")
    expect("Meadow Farm" in d.list_texts("Games"), "the PC database is no longer shown")
    d.step_done("declined")
    d.press(CAPTION_RESTORE)
    box = d.wait_dialog("has not been read")
    d.answer(box, "Yes")
    wait_for("the cartridge to be asked", lambda: world.trace_lines() > before, timeout=30)
    d.wait_list("Games", lambda t: "Starfall Racer" in t and "Meadow Farm" in t,
                "the cartridge's list with the restored game", timeout=90)
    d.wait_idle(timeout=90)
    d.step_done("read-then-restored")
    close_program(d)
    cart = world.cli_json("cart", "codes", "read")
    names = [g["name"] for g in cart["games"]]
    expect("Meadow Farm" in names and "Starfall Racer" in names,
           "the cartridge holds %r" % names)


# Keyboard only: rename a game (F2), edit a cheat (Enter) and delete it, with the keys a user of
# any program would try. Enter in the game-name field moves on rather than adding a code, and
# Enter on the delete question answers No; Tab to Yes and Enter delete.
def journey_keyboard_edit(world):
    d = start(world)
    d.wait_list("Games", lambda t: "Meadow Farm" in t, "showing the PC database", timeout=10)
    d.tab_to("list", "Games")
    d.key("End")
    wait_for("End selecting the last game", lambda: d.is_selected("Games", "Starfall Racer"))
    d.key("Home")
    wait_for("Home selecting the first game", lambda: d.is_selected("Games", "Meadow Farm"))
    d.step_done("focus-ring-on-games")

    d.key("F2")
    rename = wait_for("the game name window", lambda: d.dialogs(), timeout=20)[0]
    d.check_rule()
    d.check_names(rename)
    d.key("ctrl+a")
    d.type_text("Meadow Farm Deluxe")
    d.key("Return")
    wait_for("the game name window to close", lambda: not d.dialogs(), timeout=20)
    wait_for("the renamed game in PCDatabase.qbc",
             lambda: "Meadow Farm Deluxe" in world.pc_database(), timeout=20)
    d.wait_list("Games", lambda t: "Meadow Farm Deluxe" in t, "showing the new name")
    d.step_done("renamed-by-f2")

    d.tab_to("list", "Cheats")
    d.key("Home")
    wait_for("Max Seeds selected", lambda: d.is_selected("Cheats", "Max Seeds"))
    d.key("Return")
    entry = wait_for("the code entry window", lambda: d.dialogs(), timeout=20)[0]
    d.check_names(entry)
    d.key("Return")  # in the game-name field: on to the code name, no code is added
    time.sleep(0.5)
    expect(len(d.dialogs()) == 1, "Enter in the game name opened another window")
    current = d.focused(entry)
    expect(current is not None and name_of_safe(current) == "Code Name",
           "Enter in the game name went to %r" % name_of_safe(current))
    d.key("ctrl+a")
    d.type_text("Seeds Forever")
    d.tab_to("push button", "OK", root=entry)
    d.key("space")
    wait_for("the code entry window to close", lambda: not d.dialogs(), timeout=20)
    wait_for("the edited cheat in PCDatabase.qbc",
             lambda: "Seeds Forever" in world.pc_database().get("Meadow Farm Deluxe", []),
             timeout=20)
    d.step_done("edited-by-enter")

    d.wait_list("Cheats", lambda t: "Seeds Forever" in t, "showing the edited cheat")
    d.tab_to("list", "Cheats")
    for _ in range(4):
        if d.is_selected("Cheats", "Seeds Forever"):
            break
        d.key("Down")
    d.key("space")
    wait_for("Seeds Forever checked", lambda: d.is_checked("Cheats", "Seeds Forever"))
    d.tab_to("push button", "Delete Checked")
    d.key("space")
    question = d.wait_dialog("delete these codes")
    current = d.focused(question)
    expect(current is not None and name_of_safe(current) == "No",
           "the delete question's focus is on %r" % name_of_safe(current))
    d.key("Return")
    wait_for("the question to close", lambda: not d.dialogs(), timeout=20)
    time.sleep(0.5)
    expect("Seeds Forever" in world.pc_database().get("Meadow Farm Deluxe", []),
           "Enter on the delete question deleted the cheat")
    d.step_done("enter-answered-no")
    d.tab_to("push button", "Delete Checked")
    d.key("space")
    question = d.wait_dialog("delete these codes")
    d.key("Tab")
    wait_for("the focus on Yes", lambda: name_of_safe(d.focused(question)) == "Yes", timeout=10)
    d.key("Return")
    wait_for("the cheat gone from PCDatabase.qbc",
             lambda: "Seeds Forever" not in world.pc_database().get("Meadow Farm Deluxe", []),
             timeout=20)
    d.wait_idle()
    d.step_done("deleted-by-keyboard")
    close_program(d)


def name_of_safe(accessible):
    return kxdriver.name_of(accessible) if accessible is not None else None
