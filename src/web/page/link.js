// The page's own link to Corvane: the round trip of the server's pings, which the server
// tells the page after each answer ({"type":"link","ms":N}), shown as the window shows a
// player's: "12 ms", good under 30 ms, fair under 100 ms, poor beyond. The colours are
// CSS variables (--link-good, --link-fair, --link-poor).

export const GOOD_BELOW_MS = 30;
export const FAIR_BELOW_MS = 100;

// The round trip a message from the server tells, or null for anything that is not a
// link message with one.
export function linkOf(message) {
  if (!message || message.type !== 'link') return null;
  const { ms } = message;
  return typeof ms === 'number' && Number.isFinite(ms) && ms >= 0 ? Math.round(ms) : null;
}

export function linkBand(ms) {
  return ms < GOOD_BELOW_MS ? 'good' : ms < FAIR_BELOW_MS ? 'fair' : 'poor';
}

// Shows a round trip in element, or hides it for null (not connected, not told yet).
export function showLink(element, ms) {
  if (ms === null || ms === undefined) {
    element.hidden = true;
    element.textContent = '';
    delete element.dataset.band;
    return;
  }
  element.hidden = false;
  element.textContent = `${ms} ms`;
  element.dataset.band = linkBand(ms);
}
