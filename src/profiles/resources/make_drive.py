#!/usr/bin/env python3
"""Writes the built-in ":/drive/" documents of this folder.

The XML files are committed; run this only after changing a table below
(python3 make_drive.py from this folder) and commit the results with it.
"--out DIR" writes them to DIR instead (the build's check compares the two).
"""
import os
import sys
from xml.sax.saxutils import quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = HERE

# name, vkCode, set-1 make code, flag, HID usage, symbolic value, code-table task
KEYS = []


def key(name, vk, scan, flag, hid, value, task=None):
    KEYS.append(dict(name=name, vk=vk, scan=scan, flag=flag, hid=hid, value=value, task=task or name))


LETTER_SCAN = dict(A=30, B=48, C=46, D=32, E=18, F=33, G=34, H=35, I=23, J=36, K=37, L=38, M=50, N=49, O=24,
                   P=25, Q=16, R=19, S=31, T=20, U=22, V=47, W=17, X=45, Y=21, Z=44)
for i, c in enumerate("ABCDEFGHIJKLMNOPQRSTUVWXYZ"):
    key(c, 65 + i, LETTER_SCAN[c], 0, "%02X" % (0x04 + i), c)
for d in "0123456789":
    n = int(d)
    key(d, 48 + n, 11 if n == 0 else n + 1, 0, "27" if n == 0 else "%02X" % (0x1D + n), d)
key("Num Lock", 144, 69, 1, "53", "NUMLOCK")
key("Num /", 111, 53, 1, "54", "NUMSLASH")
key("Num *", 106, 55, 0, "55", "NUMSTAR")
key("Num -", 109, 74, 0, "56", "NUMMINUS")
key("Num +", 107, 78, 0, "57", "NUMPLUS")
key("Num Enter", 13, 28, 1, "58", "NUMENTER")
key("Num .", 110, 83, 0, "63", "NUMPERIOD")
NUM_SCAN = [82, 79, 80, 81, 75, 76, 77, 71, 72, 73]
for n in range(10):
    key("Num %d" % n, 96 + n, NUM_SCAN[n], 0, "62" if n == 0 else "%02X" % (0x58 + n), "NUM%d" % n)
key("Esc", 27, 1, 0, "29", "ESC")
for n in range(1, 13):
    key("F%d" % n, 111 + n, 58 + n if n <= 10 else 76 + n, 0, "%02X" % (0x39 + n), "F%d" % n)
key("`", 192, 41, 0, "35", "TILDE")
key("-", 189, 12, 0, "56", "MINUS")  # keypad usage, kept as shipped
key("=", 187, 13, 0, "2E", "EQUAL")
key("Backspace", 8, 14, 0, "2A", "BACKSPACE")
key("[", 219, 26, 0, "2F", "LBRACKET")
key("]", 221, 27, 0, "30", "RBRACKET")
key("\\", 220, 43, 0, "31", "BACKSLASH")
key(";", 186, 39, 0, "33", "SEMICOLON")
key("'", 222, 40, 0, "34", "QUOTE")
key("Enter", 13, 28, 0, "58", "ENTER")  # keypad usage, kept as shipped
key(",", 188, 51, 0, "36", "COMMA")
key(".", 190, 52, 0, "37", "PERIOD")
key("/", 191, 53, 0, "38", "SLASH")
key("Tab", 9, 15, 0, "2B", "TAB")
key("CapsLock", 20, 58, 0, "39", "CAPSLOCK")
key("Left Ctrl", 162, 29, 0, "E0", "LCTRL", "LEFT CTRL")
key("Left Shift", 160, 42, 0, "E1", "LSHIFT", "LEFT SHIFT")
key("Left Alt", 164, 56, 0, "E2", "LALT", "LEFT ALT")
key("Left Windows", 91, 91, 1, "E3", "LWIN", "LEFT WIN")
key("Right Ctrl", 163, 29, 1, "E4", "RCTRL", "Right CTRL")
key("Right Shift", 161, 54, 1, "E5", "RSHIFT", "Right SHIFT")
key("Right Alt", 165, 56, 1, "E6", "RALT", "Right ALT")
key("Right Windows", 91, 92, 1, "E7", "RWIN", "Right Windows")  # vkCode of the left key, kept as shipped
key("Application", 93, 93, 1, "65", "APPKEY")
key("Space", 32, 57, 0, "2C", "SPACEBAR")
key("Print Screen", 44, 55, 1, "46", "PRINTSCREEN")
key("Scroll Lock", 145, 70, 0, "47", "SCROLLLOCK")
key("Pause", 19, 69, 0, "48", "PAUSE")
key("Insert", 45, 82, 1, "49", "INSERT")
key("Home", 36, 71, 1, "4A", "HOME")
key("Page Up", 33, 73, 1, "61", "PAGEUP")  # keypad usage, kept as shipped
key("Delete", 46, 83, 1, "4C", "DELETE")
key("End", 35, 79, 1, "4D", "END")
key("Page Down", 34, 81, 1, "5B", "PAGEDOWN")  # keypad usage, kept as shipped
key("Up", 38, 72, 1, "52", "UP")
key("Down", 40, 80, 1, "51", "DOWN")
key("Left", 37, 75, 1, "50", "LEFT")
key("Right", 39, 77, 1, "4F", "RIGHT")
assert len(KEYS) == 104, len(KEYS)
BY_NAME = {k["name"]: k for k in KEYS}

ALIASES = [("Ctrl", "E0"), ("Shift", "E1"), ("Alt", "E2"), ("Win", "E3")]


def attrs(pairs):
    return " ".join("%s=%s" % (k, quoteattr(str(v))) for k, v in pairs)


def write(name, lines, bom=False, declaration=True, lead=""):
    text = lead
    if declaration:
        text += '<?xml version="1.0" encoding="utf-8"?>\n'
    text += "\n".join(lines) + "\n"
    data = text.encode("utf-8")
    if bom:
        data = b"\xef\xbb\xbf" + data
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def define():
    rows = []
    mouse = [("左键", "1", "1", "左键"), ("右键", "2", "2", "右键"), ("中键", "4", "4", "中键"),
             ("前进", "8", "8", "前进"), ("后退", "10", "10", "后退")]
    for name, scan, hid, value in mouse:
        rows.append([("name", name), ("task", name), ("vkCode", ""), ("scanCode", scan), ("flag", "10"),
                     ("hidCode", hid), ("value", value)])
    for name, hid, value in [("上滚动", "-1", "120"), ("下滚动", "-1", "-120"), ("打开宏定义", "1", "-1"),
                             ("关闭宏定义", "1", "-1"), ("打断宏执行", "-1", "-1")]:
        rows.append([("name", name), ("task", name), ("vkCode", ""), ("scanCode", "-1"), ("flag", "-1"),
                     ("hidCode", hid), ("value", value)])
    for k in KEYS:
        rows.append([("name", k["name"]), ("task", k["task"]), ("vkCode", k["vk"]), ("scanCode", k["scan"]),
                     ("flag", k["flag"]), ("hidCode", k["hid"]), ("value", k["value"])])
    for name, hid in ALIASES:
        rows.append([("name", name), ("task", name), ("vkCode", ""), ("scanCode", ""), ("flag", "1"),
                     ("hidCode", hid), ("value", name)])
    assert len(rows) == 118
    write("Define", ['<keyboard name="码值表">'] + ["  <key %s/>" % attrs(r) for r in rows] + ["</keyboard>"],
          bom=True)


FUNCTIONS = [
    ("单击左键()", "单击左键()", "0x01,0x01,0x00,0x00", 4), ("单击右键()", "单击右键()", "0x01,0x02,0x00,0x00", 4),
    ("单击中键()", "单击中键()", "0x01,0x04,0x00,0x00", 4), ("单击后退键()", "单击后退键()", "0x01,0x08,0x00,0x00", 4),
    ("单击前进键()", "单击前进键()", "0x01,0x10,0x00,0x00", 4), ("左键", "左键", "0x01", 1), ("中键", "中键", "0x03", 1),
    ("右键", "右键", "0x02", 1), ("打开宏定义()", "打开自定义()", "0x09,0x1,0x00,0x00", 1),
    ("关闭宏定义()", "关闭自定义()", "0x09,0x00,0x00,0x00", 1), ("打断执行()", "打断执行()", "0x09,0x03,0x00,0x00", 1),
    ("精准定位", "精准定位", "0x01,0x23,0x00,0x00", 4), ("锁定X轴", "锁定X轴", "0x01,0x24,0x00,0x00", 4),
    ("锁定Y轴", "锁定Y轴", "0x01,0x25,0x00,0x00", 4), ("DPI循环", "DPI循环", "0x01,0x20,0x00,0x00", 4),
    ("DPI+", "DPI+", "0x01,0x21,0x00,0x00", 4), ("DPI-", "DPI-", "0x01,0x22,0x00,0x00", 4),
    ("向上滚动", "向上滚动", "0x01,0x11,0x00,0x00", 4), ("向下滚动", "向下滚动", "0x01,0x12,0x00,0x00", 4),
    ("向左滚动", "向左滚动", "0x01,0x13,0x00,0x00", 4), ("向右滚动", "向右滚动", "0x01,0x14,0x00,0x00", 4),
    ("报告率+", "报告率+", "0x01,0x29,0x00,0x00", 4), ("报告率-", "报告率-", "0x01,0x2A,0x00,0x00", 4),
    ("LIFT+", "LiftUp", "0x01,0x30,0x00,0x00", 4), ("LIFT-", "LiftDown", "0x01,0x31,0x00,0x00", 4),
    ("指示灯开关", "SwitchLight", "0x07,0x01,0x00,0x00", 4), ("恢复出厂设置", "ResetToDefaults", "0x07,0x02,0x00,0x00", 4),
    ("媒体播放器", "媒体播放器", "0x03,0x00,0x83,0x01", 4), ("播放/暂停", "播放/暂停", "0x03,0x00,0xCD,0x00", 4),
    ("停止", "停止", "0x03,0x00,0xB7,0x00", 4), ("上一曲目", "上一曲目", "0x03,0x00,0xB6,0x00", 4),
    ("下一曲目", "下一曲目", "0x03,0x00,0xB5,0x00", 4), ("提高音量", "提高音量", "0x03,0x00,0xE9,0x00", 4),
    ("降低音量", "降低音量", "0x03,0x00,0xEA,0x00", 4), ("静音", "静音", "0x03,0x00,0xE2,0x00", 4),
    ("热键", "Hotkey", "0x02,{0},{1},{2}", 4), ("宏", "Macro", "0x04,{0},{1},{2}", 4),
    ("连发", "Gkey", "0x05,{0},{1},{2}", 4), ("连发", "repeatkey", "0x05,{0},{1},{2}", 4),
    ("鼠标按下", "mouseDownMacro", "0x81,{0},0x00", 3), ("鼠标弹起", "mouseUpMacro", "0x01,{0},0x00", 3),
    ("键盘按下", "down", "0x84,{0},0x00", 3), ("键盘弹起", "up", "0x04,{0},0x00", 3),
    ("延时", "delayTime", "0x06,{0},{1}", 3),
]


def d20():
    lines = ['<Driver Name="功能映射表" Version="D2.0">']
    for name, task, code, length in FUNCTIONS:
        a = attrs([("Name", name), ("Task", task), ("Code", code), ("Length", length)])
        if task == "repeatkey":
            lines.append("  <key %s>" % a)
            for n, t, c in [("左键", "gLeft", "0x81"), ("右键", "gRight", "0x82"), ("中键", "gMiddle", "0x84"),
                            ("键盘", "keyboardkey", "Code")]:
                lines.append("    <repeatkey %s/>" % attrs([("Name", n), ("Task", t), ("Code", c)]))
            lines.append("  </key>")
        else:
            lines.append("  <key %s/>" % a)
    for name, task in [("Mouse Left", "mouseLeft"), ("Mouse Right", "mouseRight"), ("Mouse Middle", "mouseMiddle")]:
        lines.append("  <key %s/>" % attrs([("Name", name), ("Task", task), ("Value", name)]))
    for n in range(30):
        lines.append("  <key %s/>" % attrs([("Name", "命令%d" % n), ("Task", "Macro%d" % n), ("Index", n),
                                            ("Length", 200), ("Code", "0x%X" % (0xC00 + 200 * n))]))
    upper_task = {"Backspace": "BACKSPACE", "Enter": "ENTER", "Space": "SPACE"}
    for k in KEYS:
        code = "28" if k["name"] == "Enter" else k["hid"]
        value = "APPkey" if k["name"] == "Application" else k["value"]
        lines.append("  <key %s/>" % attrs([("Name", k["name"]), ("Task", upper_task.get(k["name"], k["task"])),
                                            ("Code", code), ("Length", 1), ("vkCode", k["vk"]),
                                            ("ScanCode", k["scan"]), ("flag", k["flag"]), ("Value", value)]))
    for name, vk, code, value in [("Ctrl", 17, 1, "MODCONTROL"), ("Shift", 16, 2, "MODSHIFT"),
                                  ("Alt", 18, 4, "MODALT"), ("Win", 91, 8, "MODWIN")]:
        lines.append("  <key %s/>" % attrs([("Name", name), ("Task", name), ("Code", code), ("Length", 1),
                                            ("vkCode", vk), ("ScanCode", ""), ("flag", ""), ("Value", value)]))
    lines.append("</Driver>")
    assert sum(1 for l in lines if l.startswith("  <key")) == 185
    write("D2.0", lines, bom=True)


PLAY = [("command", ""), ("desc", ""), ("type", ""), ("playtype", 1), ("playcount", 1), ("playdelay", 0),
        ("playauxiliary", 1)]
MOUSE_ROWS = [("左键", 1), ("右键", 4), ("中键", 16), ("前进", 256), ("后退", 64)]


def virtual_key_rows():
    names = list("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + ["Shift", "Ctrl", "Alt", "Win", "Tab"] + \
        ["F%d" % n for n in range(1, 13)] + list("123456789") + ["0", "Up", "Down", "Left", "Right"]
    special = {"Shift": (160, 42, "E1"), "Ctrl": (162, 29, "E5"), "Alt": (164, 56, "E0"), "Win": (91, 91, "E0")}
    rows = []
    for n in names:
        if n in special:
            vk, scan, hid = special[n]
        else:
            k = BY_NAME[n]
            vk, scan, hid = k["vk"], k["scan"], k["hid"]
            scan = {"F11": 69, "F12": 70}.get(n, scan)  # kept as shipped
        rows.append([("name", n), ("vkcode", vk), ("scancode", scan), ("flag", 0), ("hidcode", hid)] + PLAY)
    assert len(rows) == 57
    return rows


def mouse_rows(hid_is_scan):
    return [[("name", n), ("vkcode", ""), ("scancode", s), ("flag", 10), ("hidcode", s if hid_is_scan else "")] +
            PLAY for n, s in MOUSE_ROWS]


def virtual():
    rows = mouse_rows(False) + virtual_key_rows()
    write("Virtual", ["<map>"] + ["  <key %s/>" % attrs(r) for r in rows] + ["</map>"])
    write("Keyboard", ['<configuration Ver="1.0" name="本地配置">'] +
          ["  <key %s/>" % attrs(r) for r in virtual_key_rows()] + ["</configuration>"])
    write("Mouse", ['<configuration Ver="1.0" name="本地配置">'] +
          ["  <key %s/>" % attrs(r) for r in mouse_rows(True)] + ["</configuration>"])


PACKET0 = [("Ctrl+C", "复制", "COPY", "COPIER"), ("Ctrl+V", "粘贴", "PASTE", "COLLER"),
           ("Ctrl+X", "剪切", "CUT", "COUPER"), ("Ctrl+Z", "撤销", "UNDO", "ANNULER"),
           ("Ctrl+A", "全选", "SELECT ALL", "TOUT SÉLECTIONNER"), ("Ctrl+F", "查找", "FIND", "CHERCHER"),
           ("Ctrl+N", "新建", "NEW FILE", "NOUVEAU FICHIER"), ("Ctrl+P", "打印", "PRINT", "IMPRESSION"),
           ("Ctrl+S", "保存", "SAVE", "ENREGISTRER"), ("Win+R", "运行", "RUNNING PROGRAM", "LANCER LE PROGRAMME"),
           ("Win+E", "我的电脑", "MY COMPUTER", "MON ORDINATEUR"),
           ("Win+L", "锁定电脑", "LOCK COMPUTER", "VERROUILLAGE ORDINATEUR"),
           ("Ctrl+F4", "关闭窗口", "CLOSE WINDOW", "FERMER LA FENÊTRE"),
           ("Alt+V", "关闭标标签窗口", "CLOSE TAB", "FERMER L'ONGLET"),
           ("Win+D", "显示桌面", "SHOW DESKTOP", "AFFICHER LE BUREAU")]
PACKET2_COMMANDS = ["单击左键()", "单击右键()", "单击中键()", "单击前进键()", "单击后退键()", "精准定位", "锁定X轴", "锁定Y轴",
                    "DPI循环", "DPI+", "DPI-", "向上滚动", "向下滚动", "向左滚动", "向右滚动", "报告率+", "报告率-", "媒体播放器",
                    "播放/暂停", "停止", "上一曲目", "下一曲目", "提高音量", "降低音量", "静音"]
PACKET2_ZH = ["左键", "右键", "中键", "前进键", "后退键", "精准定位", "X轴锁定", "Y轴锁定", "DPI循环", "DPI+", "DPI-", "向上滚动",
              "向下滚动", "向左滚动", "向右滚动", "报告率+", "报告率-", "媒体播放器", "播放暂停", "停止", "上一曲目", "下一曲目", "提高音量",
              "降低音量", "静音"]
PACKET2_EN = ["LEFT CLICK", "RIGHT CLICK", "MIDDLE CLICK", "FORWARD", "BACKWARD", "SNIPER MODE", "LOCK X", "LOCK Y",
              "DPI CYCLING", "DPI+", "DPI-", "SCROLL UP", "SCROLL DOWN", "SCROLL LEFT", "SCROLL RIGHT",
              "REPORT RATE +", "REPORT RATE -", "MEDIA PLAYER", "PLAY/PAUSE", "STOP", "PREVIOUS TRACK", "NEXT TRACK",
              "VOLUME UP", "VOLUME DOWN", "MUTE"]
GAMES = [
    (6, "LOL游戏", "回城=Alt+W;无敌模式=Alt+W;穿墙模式=Alt+W;选中画布=Alt+W;对自己施放Q技能=Alt+Q;对自己施放W技能=Alt+W;"
                 "对自己施放E技能=Alt+E;对自己施放R技能=Alt+R;快捷升级Q技能=Ctrl+Q;快捷升级W技能=Ctrl+W;快捷升级E技能=Ctrl+E;"
                 "快捷升级R技能=Ctrl+R;笑话=Ctrl+1;嘲讽=Ctrl+2;跳舞=Ctrl+3;大笑=Ctrl+4;姿态切换=Ctrl+5;成就表情=Ctrl+6;"
                 "所有人聊天=Shift+Enter"),
    (8, "天涯明月刀", "坐骑=Ctrl+5;屏蔽其他玩家=Ctrl+P;快速上马下马=Ctrl+R;隐藏所有界面=Ctrl+U;快速拾取掉落=Ctrl+F;隐藏所有界面=Ctrl+G"),
    (9, "梦幻西游", "查看人物状态=Alt+W;查看好友列表=Alt+F;查看宠物状态=Alt+P;打开召唤兽列表=Alt+O;查看帮派=Alt+B;表情动作界面=Alt+D;"
                "打开快捷法术栏=Alt+C;查看任务栏=Alt+Q;屏蔽摊位招牌=Alt+H;给予=Alt+G;交易=Alt+X;组队=Alt+T;攻击=Alt+A;"
                "切换到下一个频道=Alt+>;切换到上一个频道=Alt+>;自动进行物理攻击=Alt+A;自动选择默认法术=Alt+S;自动使用默认法术=Alt+Q;"
                "打开法术列表=Alt+W;自动使用物品=Alt+R;防御=Alt+D;保护=Alt+T;打开道具栏=Alt+E"),
    (10, "剑网三", "结束小队回合=Alt+W;蹑云逐月=Alt+W;迎风回浪=Alt+S;凌霄揽胜=Alt+A;瑶台枕鹤=Alt+D"),
    (11, "问道", "快速查看装备物品栏=Alt+C;快速打开技能列表=Alt+V;快速使用交易按钮=Alt+X;表情对话框=Alt+I;查看帮派=Alt+B;屏幕截图=Alt+P;"
               "打开录像功能=Ctrl+P;自动战斗的开启=Alt+Z;防御=Alt+D;保护=Alt+T;捕捉=Alt+G;道具=Alt+E"),
    (12, "天龙八部", "打开关闭角色属性界面=Alt+C;打开关闭包裹界面=Alt+B;打开关闭角色技能界面=Alt+K;打开关闭角色任务界面=Alt+Q;"
                 "打开关闭角色帮会界面=Alt+O;打开关闭角色宠物界面=Alt+X;打开关闭角色队伍界面=Alt+T;打开关闭世界地图=Alt+M;跳跃=Alt+J;"
                 "小地图指北=Alt+V"),
]
MODEL_PACKET = "TM601"


def packets(lang):
    column = {"zh": 1, "en": 2, "fr": 3}[lang]
    mouse_type = "Mouse" if lang == "zh" else "mouse"
    lines = ['<CommandPacket Name="功能集">']

    def packet(index, name, items):
        lines.append("  <Packet %s>" % attrs([("Index", index), ("Name", name), ("Icon", "images/packet%d.png" % index)]))
        for i, (n, command, t) in enumerate(items):
            lines.append("    <Item %s/>" % attrs([("Index", i), ("Name", n), ("Command", command), ("Desc", ""),
                                                   ("Type", t)]))
        lines.append("  </Packet>")

    packet(0, ["系统功能", "SHORTCUT", "RACCOURCI"][column - 1],
           [(row[column], row[0], "Keyboard") for row in PACKET0])
    names = PACKET2_ZH if lang == "zh" else PACKET2_EN
    packet(2, MODEL_PACKET, [(n, c, mouse_type) for n, c in zip(names, PACKET2_COMMANDS)])
    if lang == "zh":
        for index, name, items in GAMES:
            packet(index, name, [(n, c, "Keyboard") for n, c in (e.split("=") for e in items.split(";"))])
    lines.append("</CommandPacket>")
    return lines


def defaults():
    write("Default", packets("zh"), bom=True)
    write("DefaultEn", packets("en"))
    write("DefaultFr", packets("fr"))


def button_row(name, index, mode=None, scan=1):
    pairs = [("name", name), ("index", index), ("length", 15)]
    if mode is not None:
        pairs.append(("mode", mode))
    pairs += [("vkcode", ""), ("scancode", scan), ("flag", 10), ("hidcode", scan)] + PLAY
    return pairs


BUTTONS = [("左键", 1), ("右键", 4), ("中键", 16), ("前进", 256), ("后退", 64), ("DPI循环", 0), ("精准定位", 0)]


def mouse_body(first_button_index, with_mode, modes, indent="  "):
    rows = []
    index = first_button_index
    for mode in range(1, modes + 1):
        for name, scan in BUTTONS:
            rows.append(button_row(name, index, mode if with_mode else None, scan))
            index += 1
    rows.append([("name", "CurDpi"), ("index", 42), ("length", 1), ("value", 1)])
    for n, dpi in enumerate([400, 800, 1600, 3200, 6400]):
        rows.append([("name", "Dpi%d" % n), ("index", 43 + n), ("length", 5), ("x", dpi), ("y", dpi)])
    for zone, base in [(1, 53), (2, 61), (3, 69)]:
        for off, name, value in [(0, "LightTheme", 1), (1, "LightBrightness", 3), (2, "LightSpeed", 2),
                                 (3, "LightTrigger", 0)]:
            rows.append([("name", "%s%d" % (name, zone)), ("index", base + off), ("length", 1), ("value", value)])
        rows.append([("name", "LightRGB%d" % zone), ("index", base + 4), ("length", 3), ("value", "FF0000")])
    rows += [[("name", "Reportrate"), ("index", 91), ("length", 1), ("value", 1)],
             [("name", "Height"), ("index", 92), ("length", 1), ("value", 1)],
             [("name", "LineCorrection"), ("index", 93), ("length", 1), ("value", 0)]]
    return ["%s<key %s/>" % (indent, attrs(r)) for r in rows]


def identity(usb, firmware, mode_row):
    return [[("name", "UsbId"), ("index", 1), ("length", 4), ("value", usb)],
            [("name", "FirmwareVersion"), ("index", 2), ("length", 17), ("value", firmware)],
            [("name", "SN"), ("index", 3), ("length", 14), ("value", "")],
            [("name", "RunnType"), ("index", 4), ("length", 1), ("value", 0)], mode_row]


def macro_rows(first, indent="  "):
    return ["%s<key %s/>" % (indent, attrs([("name", "命令%d" % n), ("index", first + n), ("length", 200),
                                            ("task", "macro%d" % n)])) for n in range(20)]


def models():
    # TM601: flat mouse form, shipped with a leading blank and no declaration.
    lines = ['<configuration Ver="M2.0" name="本地配置">']
    lines += ["  <key %s/>" % attrs(r) for r in identity("258a001a", "TM601 V1.02", [("name", "ModeNum"),
                                                                                   ("index", 5), ("length", 1),
                                                                                   ("value", 1)])]
    lines.append('  <Key Name="全局DPI总数" Index="8" Length="1" value="5"/>')
    lines += mouse_body(11, True, 3)
    lines += ["  <key %s/>" % attrs([("name", n), ("value", v)])
              for n, v in [("PointerSpeed", 10), ("WheelSpeed", 3), ("Dblclick", 500)]]
    lines += macro_rows(101)
    lines.append("</configuration>")
    write("TM601", lines, declaration=False, lead=" ")

    # TM602: grouped mouse form with a byte-order mark.
    lines = ['<configuration Ver="M2.0" name="本地配置">', "  <conf>"]
    lines += ["    <key %s/>" % attrs(r) for r in identity("258a0027", "TM602 V2.10", [("name", "CurrMode"),
                                                                                      ("index", 6), ("length", 1),
                                                                                      ("value", 0)])]
    lines.append("    <key %s/>" % attrs([("name", "MaxDPI"), ("value", 12000)]))
    for n in ["LeftNum", "MiddleNum", "RightNum"]:
        lines.append("    <key %s/>" % attrs([("name", n), ("total", 20000000), ("left", 20000000)]))
    lines.append("  </conf>")
    for m in range(5):
        lines.append('  <mode name="Conf%d" index="%d">' % (m + 1, m))
        lines += mouse_body(11 + 7 * m, False, 1, "    ")
        lines.append("    <key %s/>" % attrs([("name", "SYNCHRONIZE LIGHTS"), ("value", 0)]))
        lines.append("  </mode>")
    lines.append('  <reset name="reset">')
    lines += mouse_body(11, False, 1, "    ")
    lines.append("  </reset>")
    lines.append("  <macro>")
    lines += macro_rows(101, "    ")
    lines.append("  </macro>")
    lines.append("</configuration>")
    write("TM602", lines, bom=True)

    # TM100: the simple mouse.
    lines = ['<configuration Ver="1.0" name="本地配置">']
    lines += ["  <key %s/>" % attrs(r) for r in identity("258a0010", "TM100 V1.00", [("name", "ModeNum"),
                                                                                   ("index", 5), ("length", 1),
                                                                                   ("value", 1)])]
    lines += ["  <key %s/>" % attrs(button_row(n, 11 + i, 1, s)) for i, (n, s) in enumerate(BUTTONS[:5])]
    lines.append("</configuration>")
    write("TM100", lines)

    # TK801: keyboard form.
    printed = ["Esc"] + ["F%d" % n for n in range(1, 13)] + ["~"] + list("1234567890") + ["-", "=", "Backspace", "Tab"] + \
        list("QWERTYUIOP") + ["[", "]", "\\", "CapsLock"] + list("ASDFGHJKL") + [";", "'", "Enter", "LSHIFT"] + \
        list("ZXCVBNM") + [",", ".", "/", "RSHIFT", "LCTRL", "LWIN", "LALT", "Space", "RALT", "FN", "Menu",
                           "RCTRL", "PrtSc", "ScrLk", "Pause", "Insert", "Home", "PgUp", "Delete", "End", "PgDn",
                           "Up", "Left", "Down", "Right", "Num Lock", "Num /", "Num *", "Num -", "Num 7", "Num 8",
                           "Num 9", "Num +", "Num 4", "Num 5", "Num 6", "Num 1", "Num 2", "Num 3", "Num Enter",
                           "Num 0", "Num .", "LED"]
    assert len(printed) == 105, len(printed)
    lines = ['<configuration Ver="K2.0" name="本地配置">']
    lines += ["  <key %s/>" % attrs(r) for r in identity("258a0033", "TK801 V1.05", None)[:3]]
    for i, v in enumerate(printed):
        lines.append("  <key %s/>" % attrs([("name", "Button%d" % i), ("index", 11 + i), ("length", 15),
                                            ("value", v), ("playtype", 1), ("playcount", 1), ("playdelay", 0),
                                            ("playlight", 0), ("playjitters", 0), ("playvoices", 0),
                                            ("playway", 0)]))
    for name, index, length, default in [("LightSwitch", 161, 1, 1), ("LightMode", 162, 1, 0),
                                         ("LightBrightness", 163, 1, 4), ("LightSpeed", 164, 1, 2),
                                         ("LightDirection", 165, 1, 0), ("LightRGB", 166, 3, "FFFFFF")]:
        lines.append("  <key %s/>" % attrs([("name", name), ("index", index), ("length", length),
                                            ("value", default), ("default", default), ("type", "MultiMedia")]))
    lines += macro_rows(181)
    lines += ["  <key %s/>" % attrs([("name", "RunnType"), ("index", 4), ("length", 1), ("value", 0)]),
              "  <key %s/>" % attrs([("name", "ModeNum"), ("index", 5), ("length", 1), ("value", 1)])]
    lines.append("</configuration>")
    write("TK801", lines)


NAMES = ["Define", "D2.0", "Virtual", "Keyboard", "Mouse", "Default", "DefaultEn", "DefaultFr",
         "TM601", "TM602", "TM100", "TK801"]

if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--out":
        OUT = sys.argv[2]
        os.makedirs(OUT, exist_ok=True)
    elif len(sys.argv) != 1:
        sys.exit("usage: make_drive.py [--out DIR]")
    define()
    d20()
    virtual()
    defaults()
    models()
    with open(os.path.join(OUT, "drive.qrc"), "w") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n  <qresource prefix="/drive">\n')
        for n in NAMES:
            f.write('    <file>%s</file>\n' % n)
        f.write("  </qresource>\n</RCC>\n")
