#!/usr/bin/python3
"""Runs one acceptance journey against the real program:

    /usr/bin/python3 run_journey.py BUILD_DIR SOURCE_DIR JOURNEY

The journey gets a display of its own (Xvfb and openbox), a session bus with the accessibility
bus on it (dbus-run-session), and a fresh local world under BUILD_DIR/acceptance/JOURNEY, where
its screenshots go too (shots/NN-step.png). Exit status 0 when the journey passed.
"""

import os
import shutil
import subprocess
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)


def outer(build, source, name):
    workdir = os.path.join(build, "acceptance", name)
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    import kxworld
    display = kxworld.Display(workdir)
    try:
        # The session bus (and through it the accessibility bus) lives as long as the journey.
        result = subprocess.run(["dbus-run-session", "--", "/usr/bin/python3",
                                 os.path.abspath(__file__), "--inner", build, source, name],
                                env=dict(os.environ, DISPLAY=display.name), timeout=540)
        return result.returncode
    finally:
        display.close()


def inner(build, source, name):
    import kxworld
    import journeys
    workdir = os.path.join(build, "acceptance", name)
    journey = getattr(journeys, "journey_" + name, None)
    if journey is None:
        sys.stderr.write("no journey named %s\n" % name)
        return 2
    wm = None
    world = kxworld.World(build, source, workdir)
    try:
        config = os.path.join(workdir, "openbox-rc.xml")
        shutil.copy("/etc/xdg/openbox/rc.xml", config)
        wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", config],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        kxworld.wait_for("the window manager", lambda: "window id" in kxworld.xprop_root(
            "_NET_SUPPORTING_WM_CHECK"), timeout=20)
        world.start()
        started = time.monotonic()
        journey(world)
        kxworld.log("journey %s passed in %.1f s" % (name, time.monotonic() - started))
        return 0
    except Exception:
        traceback.print_exc()
        shots = os.path.join(workdir, "shots")
        os.makedirs(shots, exist_ok=True)
        subprocess.run(["import", "-silent", "-window", "root", os.path.join(shots, "zz-failed.png")],
                       timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        kxworld.log("journey %s FAILED; screenshots in %s" % (name, os.path.join(workdir,
                                                                                  "shots")))
        return 1
    finally:
        journeys.stop_programs()
        world.close()
        if wm is not None and wm.poll() is None:
            wm.terminate()


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--inner":
        return inner(*sys.argv[2:5])
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    return outer(*sys.argv[1:4])


if __name__ == "__main__":
    sys.exit(main())
