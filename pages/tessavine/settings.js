// Settings: the language of our texts and of the command packets.
import { language, LANGUAGES, setLanguage } from "./lib/i18n.js";
import { startPage } from "./lib/page.js";
import { labelled, select } from "./tabs/ui.js";

const { t } = startPage({ section: "settings" });
const chooser = select("language", LANGUAGES.map((l) => [l.code, l.name]), language());
chooser.addEventListener("change", () => {
    setLanguage(chooser.value);
    location.reload();
});
document.getElementById("language-panel").appendChild(labelled(t("settings.language"), chooser));
document.body.dataset.readyAt = String(Math.round(performance.now()));
document.body.dataset.ready = "true";
