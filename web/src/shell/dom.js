// The one way the page's views make an element: its attributes set as
// given, and its text, if any, as text and never as markup.
export function element(tag, attributes = {}, text = '') {
  const e = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) e.setAttribute(key, value);
  if (text) e.textContent = text;
  return e;
}
