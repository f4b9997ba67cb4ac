# What LibreOffice Calc's view of a workbook holds, which its exports leave
# out: for each sheet, whether rows or columns are frozen and how many.
# Loads the workbook hidden in a LibreOffice of its own (a profile folder
# given) through the UNO bridge, and prints one line per sheet:
#   TITLE<TAB>frozen ROWS COLUMNS     or    TITLE<TAB>not frozen
# Usage: python3 view_check.py BOOK.xlsx PROFILE-FOLDER
import os
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def main():
    book, profile = (os.path.abspath(a) for a in sys.argv[1:3])
    pipe = "csvmerge_view_%d" % os.getpid()
    office = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore",
         "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
         "--accept=pipe,name=%s;urp;" % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        context = None
        for _ in range(300):  # a minute at most for LibreOffice to start
            try:
                context = resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.2)
        if context is None:
            sys.exit("LibreOffice did not start")
        desktop = context.ServiceManager.createInstanceWithContext(
            "com.sun.star.frame.Desktop", context)
        hidden = PropertyValue()
        hidden.Name, hidden.Value = "Hidden", True
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(book), "_blank", 0, (hidden,))
        view = doc.getCurrentController()
        for sheet in doc.Sheets:
            view.setActiveSheet(sheet)
            if view.hasFrozenPanes():
                print("%s\tfrozen %d %d" % (sheet.Name, view.getSplitRow(), view.getSplitColumn()))
            else:
                print("%s\tnot frozen" % sheet.Name)
        doc.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge goes with the office
    finally:
        try:
            office.wait(timeout=60)
        except subprocess.TimeoutExpired:
            office.kill()


main()
