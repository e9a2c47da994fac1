#pragma once

/**
 * @file KPSubscribeToNewsletterKit.h
 * Umbrella header of KPSubscribeToNewsletterKit: the maker's newsletter sign-up page beside a list
 * of the maker's other programs, fetched from the application store.
 */

#include <KPSubscribeToNewsletterKit/kpsubscribetonewsletterkit_export.h>

#include <KPSubscribeToNewsletterKit/KPAppInfoObject.h>
#include <KPSubscribeToNewsletterKit/KPNewsletterColorView.h>
#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKitExtension.h>
#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKitSettings.h>
#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterMoreAppsDisplayTableViewCell.h>
#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterMoreAppsDisplayViewController.h>
#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterMoreAppsFetcher.h>
#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterMoreAppsThumbnailCache.h>
#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterWindowController.h>

extern "C" {
/// Version number of the kit (1.0).
KPSUBSCRIBETONEWSLETTERKIT_EXPORT extern const double KPSubscribeToNewsletterKitVersionNumber;
/// Version string of the kit in what-string form ("@(#)PROGRAM:... PROJECT:...").
KPSUBSCRIBETONEWSLETTERKIT_EXPORT extern const unsigned char KPSubscribeToNewsletterKitVersionString[];
}
