// What the user is told when the desktop could not open an address for them: what could not be opened, and
// how to get there by hand. `reason` is the desktop's own explanation; `hint` is the caller's next step.
export function openFailureText(url: string, reason: string, hint?: string): string {
  const why = reason.trim() ? ` (${reason.trim()})` : '';
  let text: string;
  const mail = /^mailto:([^?]*)(?:\?(.*))?$/i.exec(url);
  if (mail) {
    const address = decodeURIComponent(mail[1] ?? '');
    const subject = new URLSearchParams(mail[2] ?? '').get('subject');
    text =
      `No e-mail program opened for ${address}${why}. Write to ${address} from your e-mail program` +
      (subject ? `, with the subject "${subject}".` : '.');
  } else if (/^https?:\/\//i.test(url)) {
    text = `No web browser opened ${url}${why}. Open your web browser and go to ${url}.`;
  } else {
    text = `${url} could not be opened${why}.`;
  }
  return hint ? `${text} ${hint}` : text;
}
