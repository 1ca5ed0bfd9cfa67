// The functions a button can be given, as the picker shows them. The command
// packets name their shortcut group and their mouse functions with the
// client's own identifiers ("COPY", "LEFT CLICK", the French packet's mouse
// functions in English), so these are labelled by their command in the page's
// language; the commands themselves go to the client unchanged. Other groups
// (the game shortcuts of the Chinese packet) keep the packet's own names.
import { language, nameOf } from "./i18n.js";

// The packet index of the system shortcuts (its commands mean the same in every packet).
const SHORTCUTS = "0";

function ownText(key, fallback, code) {
    const text = nameOf("", key, code);
    return text === key ? fallback : text;
}

// [{ index, group, items: [{ name, command, type }] }] → [{ group, items: [{ label, command, type }] }];
// a key combination shows its keys after its name.
// Several actions of a game on one combination are one choice: its entry names them all
// ("Home / Shield (Alt+W)"), since the button only ever sends the combination.
export function pickerGroups(packet, code = language()) {
    return packet.map((group) => {
        const byCommand = new Map();
        for (const item of group.items) {
            const own = item.type === "MOUSE" || group.index === SHORTCUTS;
            const name = own ? ownText("fn." + item.command, item.name, code) : item.name;
            const key = item.type + "\u0000" + item.command;
            if (byCommand.has(key)) {
                const names = byCommand.get(key).names;
                if (!names.includes(name))
                    names.push(name);
            } else {
                byCommand.set(key, { names: [name], command: item.command, type: item.type });
            }
        }
        return {
            group: ownText("fn.group." + group.index, group.group, code),
            items: [...byCommand.values()].map(({ names, command, type }) => {
                const name = names.join(" / ");
                return { label: type === "HOTKEY" ? `${name} (${command})` : name, command, type };
            }),
        };
    });
}
