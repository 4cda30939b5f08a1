// The page's pictures for one export: a copy of the drawing names its
// pictures by the keys of the page's picture store (or, for a picture the
// store does not hold, by its data URL); they are decoded here, once for
// the screen and every copy, and copies of them are made at the sizes the
// export draws them. Everything taken is let go with release().
import { pictureStore, PictureEntry, type PictureCopy } from "../workspace/engine/picture_store";
import { alphaMaskOf } from "../workspace/engine/platform";
import { mayDecodePicture } from "../workspace/engine/svg_check";
import type { DecodedSize, PictureCopyOf, PictureService } from "./export_protocol";

// The longest side a copy of a vector picture is drawn at.
const MAX_VECTOR_SIDE = 8192;

type Held = { entry: PictureEntry; width: number; height: number } | { image: HTMLImageElement; width: number; height: number };

export class PagePictures implements PictureService {
  private next = 1;
  private readonly held = new Map<number, Held>();
  private released = false;

  async decode(src: string): Promise<DecodedSize> {
    const entry = pictureStore.entryOf(src);
    if (entry) {
      // The same decode as the screen's, mask and all.
      const decoded = await entry.acquire(alphaMaskOf);
      if (!decoded || this.released) {
        entry.release();
        return null;
      }
      return this.keep({ entry, width: decoded.width, height: decoded.height });
    }
    // Only data URLs are decoded: a drawing never makes the page fetch.
    if (!/^data:/i.test(src) || typeof Image !== "function" || !(await mayDecodePicture(src))) return null;
    try {
      const image = new Image();
      image.src = src;
      await image.decode();
      if (!(image.naturalWidth > 0 && image.naturalHeight > 0) || this.released) return null;
      return this.keep({ image, width: image.naturalWidth, height: image.naturalHeight });
    } catch {
      return null;
    }
  }

  async copies(wanted: [number, number][]): Promise<PictureCopyOf[]> {
    const out: PictureCopyOf[] = [];
    for (const [picture, scale] of wanted) {
      const held = this.held.get(picture);
      if (!held) continue;
      if ("entry" in held) {
        const copy = await held.entry.copyAt(scale);
        if (copy) out.push({ picture, image: copy.image, scale: copy.scale, close: () => copy.close() });
      } else {
        out.push({ picture, image: held.image, scale: 1, close: () => {} });
      }
    }
    return out;
  }

  // The same copies as bitmaps of their own, for a worker: each is made
  // from the copy and the copy let go.
  async bitmaps(wanted: [number, number][]): Promise<[number, ImageBitmap, number][]> {
    const out: [number, ImageBitmap, number][] = [];
    for (const [picture, scale] of wanted) {
      const held = this.held.get(picture);
      if (!held) continue;
      try {
        if ("entry" in held) {
          const copy: PictureCopy | null = await held.entry.copyAt(scale);
          if (!copy) continue;
          try {
            out.push([picture, await createImageBitmap(copy.image as ImageBitmapSource), copy.scale]);
          } finally {
            copy.close();
          }
        } else {
          // A vector picture is drawn at the size asked, a bitmap at its
          // own.
          const vector = /^data:image\/svg/i.test(held.image.src);
          const k = vector ? Math.min(Math.max(1, scale), MAX_VECTOR_SIDE / Math.max(held.width, held.height)) : 1;
          const bitmap =
            k === 1
              ? await createImageBitmap(held.image)
              : await createImageBitmap(held.image, { resizeWidth: Math.max(1, Math.round(held.width * k)), resizeHeight: Math.max(1, Math.round(held.height * k)) });
          out.push([picture, bitmap, bitmap.width / held.width]);
        }
      } catch {
        // A picture that gives no bitmap is left out, as one that does not
        // decode.
      }
    }
    return out;
  }

  release(): void {
    this.released = true;
    for (const held of this.held.values()) if ("entry" in held) held.entry.release();
    this.held.clear();
  }

  private keep(held: Held): DecodedSize {
    const picture = this.next++;
    this.held.set(picture, held);
    return { picture, width: held.width, height: held.height };
  }
}
