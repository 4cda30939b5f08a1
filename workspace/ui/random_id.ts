// Random ids: texts over the 64-symbol URL-safe alphabet, one
// cryptographically random byte per character. Tools name their elements
// with 8 characters; inserted content, scene records and saved blocks take
// 10 and toasts 6.
export const ID_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

export type RandomBytes = (count: number) => Uint8Array;

const cryptoBytes: RandomBytes = (count) => crypto.getRandomValues(new Uint8Array(count));

// `length` characters, built from the last random byte to the first; 256
// is a multiple of 64, so every symbol is equally likely at every place.
export function randomId(length = 21, bytes: RandomBytes = cryptoBytes): string {
  const drawn = bytes(length);
  let id = "";
  for (let i = length - 1; i >= 0; i--) id += ID_ALPHABET[drawn[i]! & 63];
  return id;
}
